// The log settings file KezLogX.cfg over arbitrary contents, read from a file as start-up does.
// The settings taken hold one of the dialog's items each, and they survive being written and read
// back, as they are at every close of the dialog and the next start.
#include <cstdint>
#include <string>

#include "ConfigLogFile.h"
#include "FuzzSupport.h"

namespace {

using fuzz::Check;

bool SameSettings(const TLogCfg& a, const TLogCfg& b) {
    // The system mode writes neither the customer file mode nor the file name.
    return a.LogOn == b.LogOn && a.Mode == b.Mode &&
           (a.Mode == 0 || (a.FileMode == b.FileMode && a.FileName == b.FileName));
}

void CheckLine(const TLogCfgLine& line) {
    switch (line.Kind) {
    case TLogCfgLine::lkLogOn:
    case TLogCfgLine::lkMode:
        Check(line.Value == 0 || line.Value == 1);
        break;
    case TLogCfgLine::lkFileMode:
        Check(line.Value >= 0 && line.Value <= 2);
        break;
    case TLogCfgLine::lkFileName:
        Check(line.Text.find('\n') == std::string::npos);
        break;
    default:
        Check(false);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fuzz::TScratchFile file(LogCfgFileName);
    file.Write(fuzz::AsText(data, size));
    std::string text;
    Check(ReadLogCfgText(file.Path(), text));
    Check(text == fuzz::AsText(data, size));
    for (const TLogCfgLine& line : ParseLogCfgLines(text))
        CheckLine(line);

    const TLogCfg defaults;
    TLogCfg cfg;
    ParseLogCfg(text, cfg);
    Check(cfg.Mode == 0 || cfg.Mode == 1);
    Check(cfg.FileMode >= 0 && cfg.FileMode <= 2);
    if (text.rfind("[ConfigLog]", 0) != 0)
        Check(cfg.LogOn == defaults.LogOn && cfg.Mode == defaults.Mode && cfg.FileMode == defaults.FileMode &&
              cfg.FileName == defaults.FileName);

    TLogCfg reread;
    ParseLogCfg(LogCfgText(cfg), reread);
    Check(SameSettings(reread, cfg));
    return 0;
}
