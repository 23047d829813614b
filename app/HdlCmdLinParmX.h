#pragma once
// Command line of an unattended download: its result codes.
#include <cstdint>

// The code of the result line "Download Failed, Error=0x%0.2x." (CmdLinErrCode).
enum TCmdLinErr : uint8_t {
    ceFileMissing = 0x10, // a project or object file named on the command line is missing or cannot be
                          // loaded (unreadable, any reader finding, nothing in it for the chip)
    ceBadSwitch = 0x23,   // a switch is not supported
    ceBadChip = 0x40,     // a part name begins with no known series prefix
    ceDnldFailed = 0x50,  // a unit's download failed or timed out, no download could start, the
                          // run was stopped from outside, or it could not go on (an old result
                          // file that stays, a connection file that cannot be read, a run log that
                          // cannot be written)
    ceNoUnit = 0x51,      // a unit in use never identified before the search's deadline, or one that
                          // the connection file gives no port
};

// The result file of an unattended run, in the program folder.
constexpr const char* ResDwFileName = "ResDW.Txt";

#include <string>
#include <vector>

// The switch name of the argument being read: at most 15 characters, NUL-terminated.
extern char CmdLinName[16];
// The value of the switch, or the whole plain argument.
extern std::string CmdLinValue;

// Reads the main window's arguments once, left to right, applies them and starts the download on
// every linked idle unit when a chip is selected and data is loaded, unless the run has failed
// (CmdLinFailed). The arguments arrive upper-cased, so the files they name are found as a
// case-insensitive file system would find them. Errors only fail the run (CmdLinFail); no box is
// ever shown.
void HdlCmdLinParm();

// The one way an unattended run fails: the first failure names the run's code (CmdLinErrFlag,
// CmdLinErrCode); no later failure, argument or chip switch changes or withdraws it.
void CmdLinFail(uint8_t code);
bool CmdLinFailed();

// The mistakes that the arguments show before any unit is touched: a switch that is not supported
// or lacks its value, a part name of no known series, a named file that is not there. The first
// one fails the run, with its log line. Run by the window's start-up in command-line mode.
void CheckCmdLinArgs(const std::vector<std::string>& args);

// Fills CmdLinName and CmdLinValue from one upper-cased argument; returns 0 for a plain argument,
// 1 for a switch without value, 2 for a switch with value.
uint8_t ParseCmdLinArg(const std::string& arg);

// The argument with a..z upper-cased; every other byte stays as it is.
std::string UpperCaseArg(const std::string& arg);
