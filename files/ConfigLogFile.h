#pragma once
// The log settings file KezLogX.cfg and the run log written at exit from the information memo.
#include <string>
#include <vector>

#include "Clock.h"

class ILogMemo;
class IMessageSink;

constexpr const char* LogCfgFileName = "KezLogX.cfg";
constexpr const char* SysLogFolder = "VyrLogS";

// The settings as the log settings dialog holds them.
struct TLogCfg {
    bool LogOn = true;
    int Mode = 0;     // 0 system, 1 customer
    int FileMode = 0; // customer file: 0 new, 1 overwrite, 2 append
    std::string FileName = "KezVyr2021.log";
};

// One line of the settings file that sets something.
struct TLogCfgLine {
    enum TKind { lkLogOn, lkMode, lkFileMode, lkFileName } Kind;
    int Value;        // lkLogOn: 1 on; lkMode, lkFileMode: the item
    std::string Text; // lkFileName
};

// The lines that set something, in file order; none when the first line is not "[ConfigLog]".
std::vector<TLogCfgLine> ParseLogCfgLines(const std::string& text);
void ApplyLogCfgLine(const TLogCfgLine& line, TLogCfg& cfg);

// Applies the lines of a settings text to cfg as the dialog's controls would take them one by one:
// a mode line also returns the file mode to 0. A text whose first line is not "[ConfigLog]" changes
// nothing.
void ParseLogCfg(const std::string& text, TLogCfg& cfg);
// The settings file's text, lines ended by CR LF.
std::string LogCfgText(const TLogCfg& cfg);

// The settings file's text; false for a missing or unreadable file (the settings then stand).
bool ReadLogCfgText(const std::string& fileName, std::string& text);
// Raises EInOutError when the file cannot be written.
void WriteLogCfgFile(const std::string& fileName, const TLogCfg& cfg);

// "/Vyr_<short date>_<long time>.log", with the date's and time's separators after its first
// character turned into "_".
std::string SysLogFileName(const platform::TLocalDateTime& t);

// True for a name that can only mean a plain file: no control characters, and nothing other than
// a regular file already under that name (a folder, device or pipe is refused).
bool IsPlainFilePath(const std::string& fileName);

// System mode: a new time-stamped file in appDir + SysLogFolder, written by the window only when the
// memo holds more than 6 lines, by an unattended run whatever it holds. A name already taken (runs
// that end in the same second) gets "_2", "_3", ... before ".log": no log replaces another. A
// failure shows "Write Log File error!" in box and the program goes on.
void WriteSysLogFile(const std::string& appDir, const ILogMemo& memo, IMessageSink* box, bool unattended);
// Customer mode: the named file replaced (file modes 0 and 1; a failure raises EInOutError) or
// appended to (file mode 2; a failure is silent). An empty name writes nothing.
void WriteCusLogFile(const TLogCfg& cfg, const ILogMemo& memo);
void WriteLogFile(const TLogCfg& cfg, const std::string& appDir, const ILogMemo& memo, IMessageSink* box,
                  bool unattended);
