#include "ZQ100VYR.h"

#include <string>
#include <vector>

#include "About.h"
#include "Application.h"
#include "ConfigLog.h"
#include "ConfigSN.h"
#include "KQ2xVyrMain.h"
#include "LanguagSX.h"
#include "PseudoRandom.h"
#include "QtHandOver.h"
#include "SetOfsAddr.h"

const char* const AppTitle = "ZQ00VYR Flash MCU Programmer";

int ProgramBlock(int argc, char** argv) {
    InitLanguagSX();
    TApplication app(argc, argv);
    app.setApplicationName(AppTitle);
    // Qt has taken its own options out of argv by now.
    const std::vector<std::string> args(argv + 1, argv + argc);
    TQuorinVyrPrg mainWindow(args);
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
    Randomize();
    TQtHandOverSink handOver;
    platform::SetHandOverSink(&handOver);
    mainWindow.show();
    const int result = app.exec();
    platform::SetHandOverSink(nullptr);
    LogCfgForm = nullptr;
    ConfigSNForm = nullptr;
    FormOfsAddr = nullptr;
    AboutForm = nullptr;
    return result;
}
