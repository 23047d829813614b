/*
 * Process entry point: passes argc and argv to ProgramBlock and returns its exit status unchanged.
 */
#include "ZQ100VYR.h"

int main(int argc, char** argv) {
    return ProgramBlock(argc, argv);
}
