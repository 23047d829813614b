/*
 * Reads, parses and writes a small log-settings text, and saves the information memo's lines to a
 * log file. The settings text starts with "[ConfigLog]" and stops at "[EndCfg]", with one keyword
 * per line. ParseLogCfgLines turns those lines into items, ApplyLogCfgLine folds each item into a
 * TLogCfg, and LogCfgText writes the settings back out. WriteLogFile chooses by Mode: mode 0 saves
 * a new time-stamped file in the program's log folder. Any other mode writes the configured
 * customer file, either replacing it or appending to it.
 */
#include "ConfigLogFile.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include "DateText.h"
#include "FileIo.h"
#include "LanguagSX.h"
#include "MessageSink.h"
#include "WindowLinks.h"

namespace {

constexpr const char* SpcFileKey = "SpcFile=";
constexpr const char* CusLogHead = "Trelvo Log File!";

// Drops one trailing '\r' per line, so CRLF and LF texts give the same lines; a final newline adds
// no empty line.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

void WriteMemoLines(TOutFile& out, const ILogMemo& memo) {
    for (int i = 0; i < memo.LineCount(); ++i)
        out.WriteLine(memo.Line(i));
    out.Close();
}

void SaveMemoLines(const std::string& fileName, const ILogMemo& memo) {
    TOutFile out(fileName);
    WriteMemoLines(out, memo);
}

// Room for the runs that end in one second; beyond it the save fails like any other.
constexpr int MaxSysLogsPerName = 9999;

// The memo's lines in a new file: stem + ".log", else stem + "_2.log", "_3.log", ... for the first
// name that is free. A file that stands there is never replaced.
void SaveMemoLinesAsNew(const std::string& stem, const ILogMemo& memo) {
    std::optional<TOutFile> out;
    // Tries n = 1, 2, ... until an exclusive create succeeds, e.g. stem.log and stem_2.log exist,
    // so stem_3.log is made. Only EFileExists moves on; at n = 9999 that error itself is rethrown.
    for (int n = 1; !out; ++n) {
        try {
            out.emplace((n == 1 ? stem : stem + "_" + std::to_string(n)) + ".log", TOutMode::omNew);
        } catch (const EFileExists&) {
            if (n >= MaxSysLogsPerName) throw;
        }
    }
    WriteMemoLines(*out, memo);
}

bool Exists(const std::string& fileName) {
    std::error_code ec;
    return std::filesystem::exists(fileName, ec);
}

} // namespace

std::vector<TLogCfgLine> ParseLogCfgLines(const std::string& text) {
    std::vector<TLogCfgLine> items;
    const std::vector<std::string> lines = SplitLines(text);
    // Text without the header line yields no items. Unknown lines are skipped, and lines after
    // "[EndCfg]" are never read.
    if (lines.empty() || lines[0] != "[ConfigLog]") return items;
    for (size_t i = 1; i < lines.size() && lines[i] != "[EndCfg]"; ++i) {
        const std::string& line = lines[i];
        if (line == "EnLog" || line == "DnLog")
            items.push_back({TLogCfgLine::lkLogOn, line == "EnLog" ? 1 : 0, {}});
        else if (line == "System" || line == "Customer")
            items.push_back({TLogCfgLine::lkMode, line == "Customer" ? 1 : 0, {}});
        else if (line == "CusDef0" || line == "CusDef1" || line == "CusDef2")
            items.push_back({TLogCfgLine::lkFileMode, line.back() - '0', {}});
        else if (line.rfind(SpcFileKey, 0) == 0)
            items.push_back(
                {TLogCfgLine::lkFileName, 0, line.substr(std::char_traits<char>::length(SpcFileKey))});
    }
    return items;
}

void ApplyLogCfgLine(const TLogCfgLine& line, TLogCfg& cfg) {
    switch (line.Kind) {
    case TLogCfgLine::lkLogOn:
        cfg.LogOn = line.Value != 0;
        break;
    case TLogCfgLine::lkMode:
        // A mode line resets FileMode to 0, so a CusDef line takes effect only when it comes after
        // the mode line.
        cfg.Mode = line.Value;
        cfg.FileMode = 0;
        break;
    case TLogCfgLine::lkFileMode:
        cfg.FileMode = line.Value;
        break;
    case TLogCfgLine::lkFileName:
        cfg.FileName = line.Text;
        break;
    }
}

// Later lines override earlier ones; fields that no line names keep their values in cfg.
void ParseLogCfg(const std::string& text, TLogCfg& cfg) {
    for (const TLogCfgLine& line : ParseLogCfgLines(text))
        ApplyLogCfgLine(line, cfg);
}

std::string LogCfgText(const TLogCfg& cfg) {
    std::string text = "[ConfigLog]\r\n";
    text += cfg.LogOn ? "EnLog\r\n" : "DnLog\r\n";
    if (cfg.Mode == 0) {
        text += "System\r\n";
    } else {
        text += "Customer\r\n";
        // Any FileMode other than 0 or 1 is written as CusDef2; for example, FileMode 5 reads back
        // as 2. System mode writes neither FileMode nor FileName.
        text += "CusDef" + std::to_string(cfg.FileMode == 0 || cfg.FileMode == 1 ? cfg.FileMode : 2) + "\r\n";
        text += SpcFileKey + cfg.FileName + "\r\n";
    }
    return text + "[EndCfg]\r\n";
}

bool ReadLogCfgText(const std::string& fileName, std::string& text) {
    // A missing file returns false and leaves text untouched.
    if (!Exists(fileName)) return false;
    try {
        text = ReadFileText(fileName);
        return true;
    } catch (const EInOutError&) {
        // An unreadable file counts as a missing one: start-up goes on with the settings it has.
        return false;
    }
}

void WriteLogCfgFile(const std::string& fileName, const TLogCfg& cfg) {
    TOutFile out(fileName);
    out.Write(LogCfgText(cfg));
    out.Close();
}

std::string SysLogFileName(const platform::TLocalDateTime& t) {
    std::string name = "/Vyr_" + platform::ShortDateString(t) + "_" + platform::LongTimeString(t) + ".log";
    // Date and time separators from index 6 on become '_'; the leading '/' stays to join the name
    // to the folder.
    for (size_t i = 6; i < name.size(); ++i)
        if (name[i] == '-' || name[i] == ':' || name[i] == '/') name[i] = '_';
    return name;
}

// Rejects control characters. A path that does not exist yet counts as plain; an existing one
// counts only when it is a regular file.
bool IsPlainFilePath(const std::string& fileName) {
    for (unsigned char c : fileName)
        if (c < 0x20 || c == 0x7F) return false;
    std::error_code ec;
    const auto st = std::filesystem::status(fileName, ec);
    return !std::filesystem::exists(st) || std::filesystem::is_regular_file(st);
}

void WriteSysLogFile(const std::string& appDir, const ILogMemo& memo, IMessageSink* box, bool unattended) {
    const std::string folder = appDir + SysLogFolder;
    std::error_code ec;
    std::filesystem::create_directory(folder, ec);
    // The folder is created even when nothing is saved. An interactive run with six memo lines or
    // fewer saves no file.
    if (!unattended && memo.LineCount() <= 6) return;
    try {
        // The folder's own failure is the reason, not the file's that follows from it.
        if (ec) throw EInOutError("Cannot create folder \"" + folder + "\": " + ec.message() + ".");
        const std::string name = SysLogFileName(platform::Now());
        SaveMemoLinesAsNew(folder + name.substr(0, name.size() - 4), memo); // without ".log"
    } catch (const EInOutError& e) {
        // Nobody reads an unattended run's box: its text names the file and the reason.
        const std::string text = SelLangStr("Write Log File error!", "写入日志文件错误！");
        // Without a sink, the failure goes unreported.
        if (box) box->ShowMessage(unattended ? text + " " + e.what() : text);
    }
}

void WriteCusLogFile(const TLogCfg& cfg, const ILogMemo& memo) {
    const std::string& name = cfg.FileName;
    if (name.empty()) return;
    const bool plain = IsPlainFilePath(name);
    // Every FileMode but 2 replaces the file, and a path that is not plain raises an error.
    // FileMode 2 appends and skips such a path silently.
    if (cfg.FileMode != 2) {
        if (!plain) throw EInOutError("Cannot create file \"" + name + "\": not a plain file.");
        SaveMemoLines(name, memo);
        return;
    }
    if (!plain) return;
    // Checked before the append opens (and so creates) the file, so the header goes only into a
    // new file.
    const bool fresh = !Exists(name);
    std::ofstream out(name, std::ios::binary | std::ios::app);
    if (fresh) out << CusLogHead << "\r\n";
    // Writing stops at the first failed write, and nothing is reported.
    for (int i = 0; i < memo.LineCount() && out; ++i)
        out << memo.Line(i) << "\r\n";
}

void WriteLogFile(const TLogCfg& cfg, const std::string& appDir, const ILogMemo& memo, IMessageSink* box,
                  bool unattended) {
    if (cfg.Mode == 0)
        WriteSysLogFile(appDir, memo, box, unattended);
    else
        WriteCusLogFile(cfg, memo);
}
