#include "HdlCmdLinParmX.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <vector>

#include "DefFlags.h"
#include "DefGlobals.h"
#include "FM33xChipSet.h"
#include "KQ2xVyrMain.h"
#include "LanguagSX.h"
#include "NoCasePath.h"
#include "StrFmt.h"
#include "UnitLog.h"

char CmdLinName[16];
std::string CmdLinValue;

namespace {

constexpr size_t CmdLinNameMax = sizeof CmdLinName - 1;
constexpr const char* NotSupported = "Not Supported Command Line Command : ";

void CmdLinError(const std::string& text) {
    LogMsg(text);
    CmdLinFail(ceBadSwitch);
}

// Runs a step that may raise (a file that cannot be read, a settings box without a number): the
// text goes to the log, never into a box. False when it raised.
template <class F> bool RunUnattended(F step) {
    try {
        step();
        return true;
    } catch (const std::exception& e) {
        LogMsg(e.what());
        return false;
    }
}

// Loads a file that exists; a load that raised or left no usable image fails the run.
template <class F> void LoadUnattended(F load) {
    if (RunUnattended(load) && DataLoaded != 0) return;
    DataLoaded = 0;
    CmdLinFail(ceFileMissing);
}

// v: 1 = 5.0 V, 0 = 3.3 V.
void SetIfVoltage(uint8_t v) {
    if (v != 0) {
        PrgCfgFlags |= 0x01;
        LogMsg("CmdLin: Set Interface Voltage is 5.0V");
    } else {
        PrgCfgFlags &= static_cast<uint8_t>(~0x03);
        LogMsg("CmdLin: Set Interface Voltage is 3.3V");
    }
    QuorinVyrPrg->RadioGpVolt->SetItemIndex(v != 0 ? 1 : 0);
}

// b: 1 = erase and program by the size of the data, 0 = the whole chip.
void SetEraseMode(uint8_t b) {
    if (b != 0) {
        EraseCfgFlags |= 0x10;
        QuorinVyrPrg->ChkBoxChip->SetChecked(true);
        LogMsg("CmdLin: Use Block Erase Mode(According to Data");
    } else {
        EraseCfgFlags &= static_cast<uint8_t>(~0x10);
        QuorinVyrPrg->ChkBoxChip->SetChecked(false);
        LogMsg("CmdLin: Use Whole Chip Erase Mode!");
    }
}

void CmdLinSelectChip(const std::string& partName) {
    StartChipChoice(partName);
    QuorinVyrPrg->ChkBoxAuto->SetChecked(false);
    const uint8_t code = CmdLinErrCode;
    SetChipSeries(partName);
    if (ChipSelected == 0) {
        CmdLinErrCode = code; // a failure of an earlier argument keeps its code
        CmdLinFail(ceBadChip);
        return;
    }
    FlashSizeKB = GetFlashSizeKB(partName);
    FlashPageCnt = static_cast<uint16_t>(FlashSizeKB * 4);
    InitOpbDefaults();
    SetChipDefaults();
    QuorinVyrPrg->MCUNameEdit->SetText(ChipName);
    if (EepSize > 0)
        LogMsg(StrFmt("Chip Flash Size=%d KB,EEP Size=%dBytes.", FlashSizeKB, EepSize));
    else
        LogMsg(StrFmt("Chip Flash Size=%d KB,No EEP Data.", FlashSizeKB));
}

void LogObjFileLoad(const std::string& quoted) {
    LogMsg(SelLangStr("CmdLin: Load Object File=" + quoted, "CmdLin: 加载目标数据文件=" + quoted));
}

void LogPrjFileMissing(const std::string& fileName) {
    LogMsg(StrFmt("File of %s is not found!", fileName.c_str()));
}

void CmdLinLoadObjFile(const std::string& fileName) {
    const std::string quoted = "\"" + fileName + "\"";
    LogObjFileLoad(quoted);
    const std::string path = platform::FindNoCaseFile(fileName);
    if (path.empty()) {
        DataLoaded = 0;
        CmdLinFail(ceFileMissing);
        return;
    }
    FileAcc32 = 0;
    FileAux32 = 0;
    EepLoaded = 0;
    CfgLoaded = 0;
    CmdLinAutoClose = 1;
    LogMsg(SelLangStr("File " + quoted + " has been loaded!", "文件 " + quoted + " 已加载！"));
    ObjFileName = ExtractFileName(fileName);
    QuorinVyrPrg->StatusBar1->SetPanelText(2, fileName);
    LoadUnattended([&] { QuorinVyrPrg->LoadObjFile(path); });
}

void HdlCmdLinSwitch() {
    const std::string name = CmdLinName;
    if (name == "5V")
        SetIfVoltage(1);
    else if (name == "3V")
        SetIfVoltage(0);
    else if (name == "KPAP")
        CmdLinAutoClose = 0;
    else if (name == "CPES")
        SetEraseMode(0);
    else if (name == "BKES")
        SetEraseMode(1);
    else
        CmdLinError(NotSupported + name);
}

void HdlCmdLinValue() {
    const std::string name = CmdLinName;
    if (name == "CP")
        CmdLinSelectChip(CmdLinValue);
    else if (name == "LF")
        CmdLinLoadObjFile(CmdLinValue);
    else
        CmdLinError(NotSupported + CmdLinValue);
}

// The plain argument: a project file. The close request follows argument 2 alone.
void HdlCmdLinProject(const std::vector<std::string>& args) {
    CmdLinAutoClose = args.size() > 1 && UpperCaseArg(args[1]) == "OFF" ? 1 : 0;
    const std::string path = platform::FindNoCaseFile(CmdLinValue);
    if (path.empty()) {
        LogPrjFileMissing(CmdLinValue);
        CmdLinFail(ceFileMissing);
        return;
    }
    LoadUnattended([&] { QuorinVyrPrg->OpenPrjFile(path); });
}

// A run that has failed sends no unit anything more: it ends with its failure line.
void StartCmdLinDownload() {
    if (CmdLinFailed() || DataLoaded == 0 || ChipSelected == 0) return;
    if (!RunUnattended([] { QuorinVyrPrg->DnldAllUnits(); })) CmdLinFail(ceDnldFailed);
}

bool IsCmdLinSwitch(const std::string& name) {
    return name == "5V" || name == "3V" || name == "KPAP" || name == "CPES" || name == "BKES";
}

// The mistake that one parsed argument shows by itself (kind as ParseCmdLinArg returned it), with
// its log line; 0 when there is none. Of a file only its being there is checked.
uint8_t CmdLinArgMistake(uint8_t kind) {
    const std::string name = CmdLinName;
    const auto missing = [] { return platform::FindNoCaseFile(CmdLinValue).empty(); };
    if (kind == 0) {
        if (!missing()) return 0;
        LogPrjFileMissing(CmdLinValue);
        return ceFileMissing;
    }
    if (kind == 1) {
        if (IsCmdLinSwitch(name)) return 0;
        LogMsg(NotSupported + name);
        return ceBadSwitch;
    }
    if (name == "CP") return IsKnownChipName(CmdLinValue) ? 0 : ceBadChip;
    if (name == "LF") {
        if (!missing()) return 0;
        LogObjFileLoad("\"" + CmdLinValue + "\"");
        return ceFileMissing;
    }
    LogMsg(NotSupported + CmdLinValue);
    return ceBadSwitch;
}

} // namespace

void CmdLinFail(uint8_t code) {
    if (CmdLinFailed()) return;
    CmdLinErrFlag = 1;
    CmdLinErrCode = code;
}

bool CmdLinFailed() {
    return CmdLinErrFlag && CmdLinErrCode > 0;
}

void CheckCmdLinArgs(const std::vector<std::string>& args) {
    for (const std::string& arg : args) {
        const uint8_t kind = ParseCmdLinArg(UpperCaseArg(arg));
        if (const uint8_t code = CmdLinArgMistake(kind)) {
            CmdLinFail(code);
            return;
        }
        if (kind == 0) return; // the plain argument ends the scan
    }
}

std::string UpperCaseArg(const std::string& arg) {
    return platform::UpperAscii(arg);
}

uint8_t ParseCmdLinArg(const std::string& arg) {
    std::memset(CmdLinName, 0, sizeof CmdLinName);
    CmdLinValue.clear();
    if (arg.empty() || arg[0] != '-') {
        CmdLinValue = arg;
        return 0;
    }
    const size_t eq = arg.find('=');
    const std::string name =
        UpperCaseArg(arg.substr(1, eq == std::string::npos ? std::string::npos : eq - 1));
    std::memcpy(CmdLinName, name.data(), std::min(name.size(), CmdLinNameMax));
    if (eq != std::string::npos) CmdLinValue = arg.substr(eq + 1);
    return CmdLinValue.empty() ? 1 : 2;
}

void HdlCmdLinParm() {
    const std::vector<std::string>& args = QuorinVyrPrg->Params();
    for (const std::string& arg : args) {
        const uint8_t kind = ParseCmdLinArg(UpperCaseArg(arg));
        if (kind == 1) {
            HdlCmdLinSwitch();
        } else if (kind == 2) {
            HdlCmdLinValue();
        } else {
            HdlCmdLinProject(args);
            break;
        }
    }
    StartCmdLinDownload();
}
