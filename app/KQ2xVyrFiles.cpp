// The main window's commands that fill the image areas from object files and write them back.
#include <string>

#include "DateText.h"
#include "DefFlags.h"
#include "DefGlobals.h"
#include "HdlCmdLinParmX.h"
#include "HdlPrjRdWtRT.h"
#include "ImageRange.h"
#include "KQ2xVyrMain.h"
#include "LanguagSX.h"
#include "MessageBoxSink.h"
#include "ParseFilVyr.h"
#include "SetOfsAddr.h"
#include "StrFmt.h"
#include "UnitLog.h"

namespace {

enum class TObjFormat { ofNone, ofHex, ofSRec, ofBin };

TMessageBoxSink FileBox;

// An unattended run shows no box: the readers' findings go to the log instead.
IMessageSink* ReaderBox() {
    return CmdLinMode != 0 ? nullptr : &FileBox;
}

// Tells a finding of a load: a box for the operator, a log line in an unattended run.
void ReportLoadFault(const std::string& text) {
    if (text.empty()) return;
    if (CmdLinMode != 0)
        LogMsg(text);
    else
        ::ShowMessage(text);
}

void InfoBox(const std::string& english, const std::string& chinese) {
    MessageDlg(SelLangStr(english, chinese), mtInformation, mbOK);
}

bool RequireChip() {
    if (ChipSelected != 0) return true;
    InfoBox("Please select chip type first!", "请先选择芯片型号！");
    return false;
}

// The text from the last "." behind the last folder separator, a..z upper-cased.
std::string UpperExt(const std::string& fileName) {
    const size_t dot = fileName.find_last_of('.');
    const size_t sep = fileName.find_last_of("\\/:");
    if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return {};
    std::string ext = fileName.substr(dot);
    for (char& c : ext)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return ext;
}

TObjFormat ObjFormatOf(const std::string& fileName) {
    const std::string ext = UpperExt(fileName);
    if (ext == ".HEX") return TObjFormat::ofHex;
    if (ext == ".S19" || ext == ".S37" || ext == ".MOT" || ext == ".SREC") return TObjFormat::ofSRec;
    if (ext == ".BIN") return TObjFormat::ofBin;
    return TObjFormat::ofNone;
}

// A load is usable only when the chip gets something of the file.
bool ChipDataLoaded(uint32_t chipBytes) {
    if (chipBytes == 0)
        ReportLoadFault(SelLangStr("No data for the chip in this file!", "文件中没有芯片数据！"));
    return chipBytes != 0;
}

// A text reader's result: a format or checksum error leaves an image that must not be programmed.
// The operator sees the warning for data out of chip (dropped) and keeps what the chip holds; an
// unattended run, where nobody sees a warning, takes only a file read without any finding (its
// skipped lines are logged as the format mismatch they are).
bool ReaderAccepted(uint8_t status, uint32_t chipBytes) {
    const bool unattended = CmdLinMode != 0;
    if (unattended) ReportLoadFault(ParseStatusText(status == psNoColon ? uint8_t(psFormatErr) : status));
    if (status == psFormatErr || status == psSumErr || (unattended && status != psOk)) return false;
    return ChipDataLoaded(chipBytes);
}

// Writes bytes toIdx + 1 of buf (chip addresses from startAdr) in the format of the filter chosen.
void SaveImage(const TFileDialog& dialog, std::span<const uint8_t> buf, uint32_t startAdr, uint32_t toIdx) {
    switch (dialog.FilterIndex) {
    case 1:
        SaveBinFile(dialog.FileName, buf, 0, toIdx);
        break;
    case 2:
        SaveHexFile(dialog.FileName, buf, startAdr, 0, toIdx);
        break;
    case 3:
        SaveSRecFile(dialog.FileName, buf, startAdr, 0, toIdx);
        break;
    default:
        break;
    }
}

std::string Hex8Line(const char* english, const char* chinese, uint32_t value) {
    return SelLangStr(StrFmt(english, value), StrFmt(chinese, value));
}

} // namespace

std::string ExtractFileName(const std::string& path) {
    const size_t sep = path.find_last_of("\\/:");
    return sep == std::string::npos ? path : path.substr(sep + 1);
}

void TQuorinVyrPrg::BindFileHandlers() {
    SaveDialogHEX.Filter = "Intel Hex Files(*.HEX)|*.HEX";
    SaveDialogHEX.DefaultExt = "*.HEX";
    SpdBtnOpen->OnClick = Execute1->OnClick = [this] { FileOpenBtnClick(); };
    SpdBtnLoadMore->OnClick = [this] { SpdBtnLoadMoreClick(); };
    LoadNVMData1->OnClick = LoadFileOTP->OnClick = [this] { LoadNVMData1Click(); };
    SaveFile1->OnClick = [this] { FileSaveBtnClick(); };
    SaveNVMDatatoFile1->OnClick = SavetoFile1->OnClick = [this] { SaveNVMDatatoFile1Click(); };
    SavetoHEXFileWithCFG1->OnClick = [this] { SavetoHEXFileWithCFG1Click(); };
    SpdBtnLdPrj->OnClick = LoadFromProjectFile1->OnClick = [this] { SpdBtnLdPrjClick(); };
    SavetoProjectFile1->OnClick = [this] { SavetoProjectFile1Click(); };
    CmdLineRunner = [] { HdlCmdLinParm(); };
}

void TQuorinVyrPrg::LogFileLoaded(const std::string& path) {
    AddInfoMsg(SelLangStr("File \"" + path + "\" has been loaded!", "文件 \"" + path + "\" 已加载！"));
}

void TQuorinVyrPrg::FileOpenBtnClick() {
    if (!RequireChip() || !OpenDialog1.Execute()) return;
    const std::string path = OpenDialog1.FileName;
    if (!ChooseBinLoadOfs(path)) return;
    FileAcc32 = 0;
    FileAux32 = 0;
    EepLoaded = 0;
    CfgLoaded = 0;
    LogFileLoaded(path);
    FillBuf(FlashBuf, sizeof FlashBuf, 0xFF);
    FillBuf(EepBuf, sizeof EepBuf, 0xFF);
    ObjFileName = ExtractFileName(path);
    StatusBar1->SetPanelText(2, path);
    LoadObjFile(path);
    if (ChkBoxErsDF->Visible()) ChkBoxErsDF->SetChecked(true);
}

void TQuorinVyrPrg::SpdBtnLoadMoreClick() {
    if (!RequireChip() || !OpenDialog1.Execute() || !ChooseBinLoadOfs(OpenDialog1.FileName)) return;
    LogFileLoaded(OpenDialog1.FileName);
    LoadObjFile(OpenDialog1.FileName);
}

void TQuorinVyrPrg::LoadObjFile(const std::string& fileName) {
    FlashReadDone = 0;
    // Marked loaded only once the file has been read without fault; a read that raises leaves it 0.
    DataLoaded = 0;
    SetWholeFlashRange();
    const bool loaded = ReadObjFile(fileName);
    if (FlashMaxAdr > FlashEndAdr) FlashMaxAdr = FlashEndAdr;
    InfoMemo->AddLine("");
    AddInfoMsg(Hex8Line("Object File Start Address  = 0x%08X.", "目标文件首地址 = 0x%08X.", FileStartAdr));
    AddInfoMsg(Hex8Line("Object File End Address    = 0x%08X.", "目标文件尾地址 = 0x%08X.", FileEndAdr));
    AddInfoMsg(Hex8Line("Object File ACC32 Checksum = 0x%08X", "目标文件ACC32校验和 = 0x%08X", FileAcc32));
    SetPrgRange();
    RecalcPrgRange = 0;
    CalcImgChkSum();
    FillFlashView();
    if (EepSize > 0)
        FillEepView();
    else
        TabSheetEEP->SetTabVisible(false);
    ViewPageCtrl->SetActivePage(ChipSett);
    DataLoaded = loaded ? 1 : 0;
}

void TQuorinVyrPrg::SetWholeFlashRange() {
    FlashPageCnt = static_cast<uint16_t>(FlashSizeKB * 4);
    FlashEndAdr = FlashStartAdr + FlashSizeKB * 1024u - 1;
}

void TQuorinVyrPrg::SetPrgRange() {
    if (ChkBoxChip->Checked())
        TrimFlashImage();
    else
        SetWholeFlashRange();
}

bool TQuorinVyrPrg::ReadObjFile(const std::string& fileName) {
    uint32_t chipBytes = 0;
    uint8_t status = psOk;
    switch (ObjFormatOf(fileName)) {
    case TObjFormat::ofHex:
        status = ParseHexFile(fileName, FileStartAdr, FileEndAdr, FileAcc32, ReaderBox(), &chipBytes);
        return ReaderAccepted(status, chipBytes);
    case TObjFormat::ofSRec:
        status = ParseSRecFile(fileName, FileStartAdr, FileEndAdr, FileAcc32, ReaderBox(), &chipBytes);
        return ReaderAccepted(status, chipBytes);
    case TObjFormat::ofBin:
        return ReadBinObjFile(fileName);
    default:
        ReportLoadFault(ParseStatusText(psFormatErr));
        return false;
    }
}

bool TQuorinVyrPrg::ReadBinObjFile(const std::string& fileName) {
    // An unattended run never waits for a person: the file goes where the dialog would propose.
    if (CmdLinMode != 0) BinLoadOfs = FlashStartAdr;
    // An offset the operator typed is checked nowhere else: one at or beyond the chip's flash end
    // would load nothing the chip can take.
    if (BinLoadOfs >= FlashSizeKB * 1024u) {
        ReportLoadFault(ParseStatusText(psOutOfChip));
        return false;
    }
    uint32_t lastIdx = 0;
    LoadBinFileSum(fileName, BufFromIdx(FlashBuf, BinLoadOfs), lastIdx, FileAcc32);
    FileStartAdr = FlashStartAdr + BinLoadOfs;
    FileEndAdr = FlashStartAdr + BinLoadOfs + lastIdx;
    FlashMaxAdr = FileEndAdr;
    return ChipDataLoaded(lastIdx + 1);
}

bool TQuorinVyrPrg::ChooseBinLoadOfs(const std::string& fileName) {
    if (ObjFormatOf(fileName) != TObjFormat::ofBin) return true;
    if (CmdLinMode != 0 || !FormOfsAddr) {
        BinLoadOfs = FlashStartAdr;
        return true;
    }
    return FormOfsAddr->ShowModal() == mrOk;
}

void TQuorinVyrPrg::LoadNVMData1Click() {
    if (!RequireChip() || !OpenDialog1.Execute()) return;
    const std::string path = OpenDialog1.FileName;
    AddInfoMsg(SelLangStr("NVM File \"" + path + "\" has been loaded!", "NVM文件 \"" + path + "\" 已加载！"));
    uint32_t minAdr = 0, maxAdr = 0, sum = 0;
    // The text formats place every record by its address, as the object-file command reads them.
    switch (ObjFormatOf(path)) {
    case TObjFormat::ofHex:
        ParseHexFile(path, minAdr, maxAdr, sum, ReaderBox());
        break;
    case TObjFormat::ofSRec:
        ParseSRecFile(path, minAdr, maxAdr, sum, ReaderBox());
        break;
    default:
        LoadBinFileSum(path, EepBuf, maxAdr, sum);
        break;
    }
    if (EepSize > 0) FillEepView();
}

void TQuorinVyrPrg::FileSaveBtnClick() {
    if (DataLoaded == 0 || !SaveDialog1.Execute()) return;
    SaveFlashFile();
}

void TQuorinVyrPrg::SaveFlashFile() {
    SaveImage(SaveDialog1, FlashBuf, FlashStartAdr, FlashEndAdr - FlashStartAdr);
}

void TQuorinVyrPrg::SaveNVMDatatoFile1Click() {
    // A chip without a data-flash area has nothing to save (its bounds would make a range of
    // 0xFFFFFFFF bytes).
    if (EepSize == 0 || !SaveDialog1.Execute()) return;
    SaveImage(SaveDialog1, EepBuf, EepStartAdr, EepSize - 1u);
}

void TQuorinVyrPrg::SavetoHEXFileWithCFG1Click() {
    if (!SaveDialogHEX.Execute()) return;
    SaveHexFileWithCfg(SaveDialogHEX.FileName, &FileBox);
}

void TQuorinVyrPrg::SpdBtnLdPrjClick() {
    if (!OpenDialogPrj.Execute()) return;
    OpenPrjFile(OpenDialogPrj.FileName);
}

void TQuorinVyrPrg::OpenPrjFile(const std::string& fileName) {
    AddInfoMsg("Load Trelvo Project file of \"" + fileName + "\" at " + platform::DateText());
    // The reader changes nothing of the shared state unless the whole file is good.
    if (LoadPrjFile(fileName, &FileBox) != prOk) {
        DataLoaded = 0;
        ChipSelected = 0;
        return;
    }
    CfgLoaded = (PrjFlags & 0x10) != 0 ? 1 : 0;
    EepLoaded = (PrjFlags & 0x20) != 0 ? 1 : 0;
    ApplyPrjCfgBlk();
    MCUNameEdit->SetText(ChipName);
    // Also when no chip was chosen before, where the chip-name change shows nothing.
    ShowDataFlashItems();
    StatusBar1->SetPanelText(2, ObjFileName);
    RefreshImgViews();
    ShowPrjCfg();
    DataLoaded = 1;
    ChipSelected = 1;
}

void TQuorinVyrPrg::SavetoProjectFile1Click() {
    if (!RequireChip()) return;
    if (DataLoaded == 0) {
        InfoBox("Please load the object file first!", "请先加载目标文件！");
        return;
    }
    if (!SaveDialogPrj.Execute()) return;
    PrjFlags = static_cast<uint8_t>((ChkBoxSNDP->Checked() ? 0x01 : 0) | (SNOrderChk->Checked() ? 0x04 : 0) |
                                    (CfgLoaded != 0 ? 0x10 : 0) | (EepLoaded != 0 ? 0x20 : 0));
    CollectCtrlCfg();
    SavePrjFile(SaveDialogPrj.FileName, PrgModelCode, &FileBox);
}
