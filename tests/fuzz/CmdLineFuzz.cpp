// The command line of an unattended download. The input's lines are the arguments (at most 8);
// the main window starts with them in a program folder that holds a few object files, unit 0 is
// linked and idle, and the arguments are read as the device search hands over to them. The run
// ends with one of the result codes, never shows a box, and starts a download only with a chip
// selected and data loaded.
#include <unistd.h>

#include <QApplication>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Application.h"
#include "Clock.h"
#include "DefGlobals.h"
#include "Dialogs.h"
#include "FuzzSupport.h"
#include "HdlCmdLinParmX.h"
#include "KQ2xVyrMain.h"
#include "ProgramPath.h"
#include "SysLang.h"

namespace {

using fuzz::Check;

constexpr size_t MaxArgs = 8;

struct TIdlePort : ICommPort {
    uintptr_t Handle() const override { return open ? 100 : 0; }
    std::string GetCommName() const override { return name; }
    void SetCommName(const std::string& n) override { name = n; }
    void OpenComm() override { open = true; }
    void CloseComm() override { open = false; }
    bool SendCommData(const uint8_t*, uint16_t) override { return open; }
    bool open = false;
    std::string name;
};

struct TBoxCounter : IDialogAnswerer {
    TModalResult MessageBox(const std::string&, TMsgDlgType, TMsgDlgButtons) override {
        ++Shown;
        return mrOk;
    }
    bool FileDialog(TFileDialog&) override {
        ++Shown;
        return false;
    }
    int Shown = 0;
};

// The process's application object, program folder (the working folder too, as an unattended
// run's relative names are taken from there) and fixed clock and language.
struct TProgramSetting {
    TProgramSetting() {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        app = std::make_unique<TApplication>(argc, argv);
        const std::string folder = fuzz::TScratchFile("").Path();
        platform::SetProgramFilePathOverride(folder + "ZQ100VYR");
        platform::SetClock(&clock);
        platform::SetSystemLangIdOverride([] { return platform::LANGID_EN_US; });
        Check(::chdir(folder.c_str()) == 0);
        fuzz::TScratchFile("A.HEX").Write(":0400000001020304F2\r\n:00000001FF\r\n");
        fuzz::TScratchFile("BAD.HEX").Write(":0400000001020304F3\r\n");
        fuzz::TScratchFile("A.BIN").Write("\x11\x22");
        fuzz::TScratchFile("A.S19").Write("S107000001020304EE\r\nS9030000FC\r\n");
        SetDialogAnswerer(&boxes);
    }
    int argc = 1;
    char name[8] = "zqfuzz";
    char* argv[2] = {name, nullptr};
    std::unique_ptr<TApplication> app;
    platform::TFixedClock clock{{2026, 12, 15, 9, 5, 7, 0}};
    TBoxCounter boxes;
};

std::vector<std::string> ArgsOf(std::string_view input) {
    std::vector<std::string> args;
    std::istringstream lines{std::string(input)};
    for (std::string line; args.size() < MaxArgs && std::getline(lines, line);)
        args.push_back(line);
    return args;
}

void CheckArgReading(const std::string& arg) {
    const uint8_t kind = ParseCmdLinArg(arg);
    Check(kind <= 2 && ::strnlen(CmdLinName, sizeof CmdLinName) < sizeof CmdLinName);
    Check(kind != 0 || CmdLinValue == arg);
    Check(kind != 1 || CmdLinValue.empty());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TProgramSetting setting;
    const std::vector<std::string> args = ArgsOf(fuzz::AsText(data, size));
    for (const std::string& arg : args)
        CheckArgReading(UpperCaseArg(arg));
    if (args.empty()) return 0; // no command line: not an unattended run

    ResetSharedState();
    setting.boxes.Shown = 0;
    auto window = std::make_unique<TQuorinVyrPrg>(args, [](int) { return std::make_unique<TIdlePort>(); });
    window->show();
    CommArr[0]->OpenComm();
    DevLinked[0] = 1;
    TotDev = 1;
    HdlCmdLinParm();
    Check(CmdLinErrCode == 0 || CmdLinErrCode == ceFileMissing || CmdLinErrCode == ceBadSwitch ||
          CmdLinErrCode == ceBadChip || CmdLinErrCode == ceDnldFailed);
    Check(CmdLinErrFlag <= 1 && ::strnlen(CmdLinName, sizeof CmdLinName) < sizeof CmdLinName);
    Check(setting.boxes.Shown == 0);
    if (UnitBusy[0]) Check(ChipSelected && DataLoaded);
    window.reset();
    ResetSharedState();
    return 0;
}
