#include "ZQ100VYR.h"

#include <QSocketNotifier>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "About.h"
#include "Application.h"
#include "ConfigLog.h"
#include "ConfigSN.h"
#include "DisplayReach.h"
#include "HdlCmdLinParmX.h"
#include "KQ2xVyrMain.h"
#include "LanguagSX.h"
#include "OpbFG0AxCfg.h"
#include "OpbFH0xCfg.h"
#include "OpbFR0xCfg.h"
#include "OpbFT0xCfg.h"
#include "OpbLC0xCfg.h"
#include "OpbLD5xCfg.h"
#include "OpbLE0xCfg.h"
#include "OpbLF0xCfg.h"
#include "OpbLH0xCfg.h"
#include "OptionA0Cfg.h"
#include "ProgramPath.h"
#include "PseudoRandom.h"
#include "QtHandOver.h"
#include "SetOfsAddr.h"
#include "StopSignals.h"

const char* const AppTitle = "ZQ00VYR Flash MCU Programmer";

int ProgramBlock(int argc, char** argv) {
    // Before anything that can end the program (Qt ends it when its platform cannot start): a
    // script must not read an earlier run's result as this one's. One that stays is the window
    // start-up's to tell.
    std::error_code ignored;
    std::filesystem::remove(platform::ProgramFolder() + ResDwFileName, ignored);
    // An unattended run shows its window too.
    if (!PlatformChosen(argc, argv) && !DisplayReachable()) {
        std::fputs(NoDisplayLine().c_str(), stderr);
        return NoDisplayStatus;
    }
    // From here on a stop signal waits in its pipe until the window can act on it.
    const int stopFd = platform::InstallStopSignals();
    InitLanguagSX();
    TApplication app(argc, argv);
    app.setApplicationName(AppTitle);
    // Qt has taken its own options out of argv by now.
    const std::vector<std::string> args(argv + 1, argv + argc);
    TQuorinVyrPrg mainWindow(args);
    TCfgLD5xxFrm cfgLD5xxFrm(&mainWindow);
    TOpbLH0xForm opbLH0xForm(&mainWindow);
    mainWindow.SetCaption(AppTitle);
    TAboutForm about(&mainWindow);
    AboutForm = &about;
    about.Label1->SetCaption(AppTitle);
    TFormOfsAddr ofsAddr(&mainWindow);
    FormOfsAddr = &ofsAddr;
    TConfigSNForm configSn(&mainWindow);
    ConfigSNForm = &configSn;
    TLogCfgForm logCfg(&mainWindow);
    LogCfgForm = &logCfg;
    TOpBA0Form opBA0Form(&mainWindow);
    TOpBLC0xForm opBLC0xForm(&mainWindow);
    TOpBLE0xForm opBLE0xForm(&mainWindow);
    TOpBFT0xForm opBFT0xForm(&mainWindow);
    TOpBLF0xForm opBLF0xForm(&mainWindow);
    TOpBFR0xForm opBFR0xForm(&mainWindow);
    TOpBFG0AxForm opBFG0AxForm(&mainWindow);
    TOpBFH0xForm opBFH0xForm(&mainWindow);
    Randomize();
    TQtHandOverSink handOver;
    platform::SetHandOverSink(&handOver);
    // A stop is acted on once the start-up is over, so that none falls into its middle; a box
    // that the start-up shows (it waits for a person) ends at once, as its OK would end it.
    bool startedUp = false;
    const auto stopIfAsked = [&] {
        if (!startedUp) {
            QCoreApplication::exit(0); // the request stays in its pipe
            return;
        }
        mainWindow.LookForStop();
    };
    std::unique_ptr<QSocketNotifier> stopWatch;
    if (stopFd >= 0) {
        stopWatch = std::make_unique<QSocketNotifier>(stopFd, QSocketNotifier::Read);
        QObject::connect(stopWatch.get(), &QSocketNotifier::activated, stopIfAsked);
    }
    mainWindow.show();
    startedUp = true;
    if (stopFd >= 0) mainWindow.TakeStopRequest = [stopFd] { return platform::TakeStopRequests(stopFd); };
    if (stopFd >= 0) stopIfAsked(); // one that came during the start-up
    // A run that ends by itself tells its result line in the exit status.
    const int loopResult = mainWindow.isVisible() ? app.exec() : 0;
    const int result = loopResult != 0 ? loopResult : mainWindow.ExitStatus();
    for (const std::string& unwritten : mainWindow.UnwrittenFiles())
        std::fprintf(stderr, "ZQ100VYR: %s\n", unwritten.c_str());
    platform::SetHandOverSink(nullptr);
    LogCfgForm = nullptr;
    ConfigSNForm = nullptr;
    FormOfsAddr = nullptr;
    AboutForm = nullptr;
    return result;
}
