#pragma once
// Command line of an unattended download: its result codes.
#include <cstdint>

// The code of the result line "Download Failed, Error=0x%0.2x." (CmdLinErrCode).
enum TCmdLinErr : uint8_t {
    ceFileMissing = 0x10, // a project file or an object file named on the command line is missing
    ceBadSwitch = 0x23,   // a switch is not supported
    ceBadChip = 0x40,     // a part name begins with no known series prefix
    ceDnldFailed = 0x50,  // a unit's download failed or timed out, or no download could start
};
