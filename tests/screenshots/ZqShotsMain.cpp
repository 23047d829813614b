// zqshots <folder>: runs the operator application as the program entry builds it, in a temp
// program folder with two simulated units linked, chooses a chip, loads an object file, and writes
// a PNG of the main window (with both hex views) and of each dialog into the folder, named
// <window>-<zh|en>.png by the language the program started in (the locale's). Any message box is
// answered with OK and printed.
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "About.h"
#include "ChipSelecVyr.h"
#include "ConfigLog.h"
#include "DefGlobals.h"
#include "Dialogs.h"
#include "KQ2xVyrMain.h"
#include "LanguagSX.h"
#include "ParseFilVyr.h"
#include "ProgramPath.h"
#include "SetOfsAddr.h"
#include "SetRdAddr.h"
#include "SimFwrFile.h"
#include "SimGang.h"
#include "ZQ100VYR.h"

namespace {

constexpr int kSeriesFM33LC0 = 4, kPartFM33LC046N = 17;
constexpr int kSeriesFM33LH0 = 16, kPartFM33LH026 = 0; // a chip with a data-flash area

std::string OutDir, ProgDir;
std::string OpenName = "DEMO.HEX"; // what the next file dialog picks in the program folder
bool Failed = false;

class TAnswerOk : public IDialogAnswerer {
  public:
    TModalResult MessageBox(const std::string& text, TMsgDlgType, TMsgDlgButtons) override {
        std::fprintf(stderr, "zqshots: message box: %s\n", text.c_str());
        return mrOk;
    }
    bool FileDialog(TFileDialog& dialog) override {
        dialog.FileName = ProgDir + OpenName;
        return true;
    }
};

void Shoot(QWidget& window, const std::string& name) {
    QApplication::processEvents();
    const std::string file = OutDir + "/" + name + (IsEnglish ? "-en" : "-zh") + ".png";
    if (!window.grab().save(QString::fromStdString(file))) {
        std::fprintf(stderr, "zqshots: cannot write %s\n", file.c_str());
        Failed = true;
    }
}

// Runs open, which shows a modal dialog; act runs inside the dialog's loop once it is up.
void WithModal(const std::function<void()>& open, const std::function<void(TForm&)>& act) {
    QTimer::singleShot(0, [act] {
        if (auto* form = dynamic_cast<TForm*>(QApplication::activeModalWidget())) {
            act(*form);
        } else {
            std::fprintf(stderr, "zqshots: no dialog opened\n");
            Failed = true;
        }
    });
    open();
}

void ShootModal(const std::string& name, const std::function<void()>& open) {
    WithModal(open, [name](TForm& form) {
        Shoot(form, name);
        form.Close();
    });
}

// The device search runs on the program's own timers; 20 s of real time at most.
bool WaitForUnits() {
    QElapsedTimer guard;
    guard.start();
    while (DevCount < TotDev && guard.elapsed() < 20000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return DevCount == TotDev;
}

// The chip button's dialog, the part chosen by its list indexes; shot as name unless that is empty.
void ChooseChip(TQuorinVyrPrg& w, int series, int part, const std::string& name) {
    WithModal([&] { w.DevButton->click(); },
              [series, part, name](TForm& form) {
                  auto& dialog = static_cast<TFM3xChipSelFm&>(form);
                  dialog.ListBoxSeries->SetItemIndex(series);
                  dialog.ListBoxSeries->OnClick();
                  dialog.ListBoxChips->SetItemIndex(part);
                  dialog.ListBoxChips->OnClick();
                  if (!name.empty()) Shoot(dialog, name);
                  dialog.BitBtnOK->click();
              });
}

void ShootAll() {
    if (!QuorinVyrPrg || !QuorinVyrPrg->isVisible()) {
        QTimer::singleShot(10, ShootAll);
        return;
    }
    TQuorinVyrPrg& w = *QuorinVyrPrg;
    if (!WaitForUnits()) {
        std::fprintf(stderr, "zqshots: the simulated units were not identified\n");
        Failed = true;
    }
    ChooseChip(w, kSeriesFM33LC0, kPartFM33LC046N, "chip");
    w.SpdBtnOpen->click();
    w.ViewPageCtrl->SetActivePage(w.ChipSett);
    Shoot(w, "main");
    w.ViewPageCtrl->SetActivePage(w.TabSheetFlash);
    Shoot(w, "main-flash");
    w.ViewPageCtrl->SetActivePage(w.ChipSett);
    for (TTabSheet* tab : {w.TabSheet2, w.TabSheetSG}) {
        w.PageControlSet->SetActivePage(tab);
        Shoot(w, tab == w.TabSheet2 ? "main-detect" : "main-signals");
    }
    w.PageControlSet->SetActivePage(w.TabSheetSN);
    ShootModal("optionbytes", [&] { w.ButtonCfg->click(); });
    ShootModal("fixeddata", [&] { w.ButtonCfgSN->click(); });
    ShootModal("offset", [] { FormOfsAddr->ShowModal(); });
    ShootModal("readaddress", [&] { ShowReadAddressDialog(&w); });
    ShootModal("logsettings", [] { LogCfgForm->ShowModal(); });
    ShootModal("about", [&] { w.About1->Click(); });
    // The data-flash view with an image, on a chip that has the area (the code view is main-flash).
    ChooseChip(w, kSeriesFM33LH0, kPartFM33LH026, "");
    w.SpdBtnOpen->click();
    OpenName = "NVM.BIN";
    w.LoadNVMData1->Click();
    w.ViewPageCtrl->SetActivePage(w.TabSheetEEP);
    Shoot(w, "main-eep");
    w.Close();
}

// Four KiB of a counting pattern.
void WriteObjectFile(const std::string& path) {
    std::vector<uint8_t> image(4096);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<uint8_t>(i / 16 + i % 16);
    SaveHexFile(path, image, 0, 0, static_cast<uint32_t>(image.size() - 1));
}

// A binary data-flash image of one KiB: a text line over and over, and so readable in the text column.
void WriteDataFlashFile(const std::string& path) {
    const std::string line = "Calibration 0x5A Lot 20 Serial 0001 ";
    std::ofstream out(path, std::ios::binary);
    for (size_t i = 0; i < 1024; ++i)
        out.put(line[i % line.size()]);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: zqshots <folder>\n");
        return 2;
    }
    OutDir = argv[1];
    char pattern[] = "/tmp/zqshots-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    ProgDir = std::string(pattern) + "/";
    const std::string root = ProgDir + "root";
    std::filesystem::create_directories(root + "/dev");
    ::setenv("ZQ_DEVICE_ROOT", root.c_str(), 1);
    platform::SetProgramFilePathOverride(ProgDir + "ZQ100VYR");
    int result = 1;
    {
        zqsim::TSimConfig unit;
        unit.Version = "V1.03";
        zqsim::TSimGang gang(root, {unit, unit});
        zqsim::TFwrFields firmware;
        firmware.Image = zqsim::MakeFwrImage(unit.Version, 3);
        if (gang.WriteConnectionFile(ProgDir + "ConfigQkt.ini") &&
            zqsim::WriteFwrFile(ProgDir + "ZQ100VYR.FWR", firmware)) {
            WriteObjectFile(ProgDir + "DEMO.HEX");
            WriteDataFlashFile(ProgDir + "NVM.BIN");
            TAnswerOk answerer;
            SetDialogAnswerer(&answerer);
            // The shots start once the program entry has built its windows and runs its loop.
            qAddPreRoutine([] { QTimer::singleShot(0, ShootAll); });
            char* args[] = {argv[0], nullptr};
            result = ProgramBlock(1, args);
            SetDialogAnswerer(nullptr);
        }
    }
    std::filesystem::remove_all(ProgDir);
    return result == 0 && !Failed ? 0 : 1;
}
