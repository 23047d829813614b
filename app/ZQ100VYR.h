#pragma once
// The program entry: creates the application and its windows, runs the message loop and returns
// the exit code when the main window has closed.

extern const char* const AppTitle;

int ProgramBlock(int argc, char** argv);
