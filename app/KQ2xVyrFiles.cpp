// The main window's commands that fill the image areas from object files and write them back.
#include <algorithm>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "DateText.h"
#include "DefFlags.h"
#include "DefGlobals.h"
#include "HdlCmdLinParmX.h"
#include "HdlPrjRdWtRT.h"
#include "ImageRange.h"
#include "KQ2xVyrMain.h"
#include "LanguagSX.h"
#include "MessageBoxSink.h"
#include "NoCasePath.h"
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
    return platform::UpperAscii(fileName.substr(dot));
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

// A format or checksum error: what the file placed may be wrong, so the image it joined is refused.
bool FormatOrSumError(uint8_t status) {
    return status == psFormatErr || status == psSumErr;
}

// Whether the file holds more bytes than were taken from it.
bool FileLongerThan(const std::string& fileName, uint64_t taken) {
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(fileName, error);
    return !error && size > taken;
}

// The images and their state as a data-flash file found them, to be put back when it is refused.
class TImageSnapshot {
  public:
    TImageSnapshot()
        : flash_(std::begin(FlashBuf), std::end(FlashBuf)), eep_(std::begin(EepBuf), std::end(EepBuf)),
          cfg_(std::begin(CfgBuf), std::end(CfgBuf)), flashMaxAdr_(FlashMaxAdr), flashEndAdr_(FlashEndAdr),
          flashPageCnt_(FlashPageCnt), eepLoaded_(EepLoaded), cfgLoaded_(CfgLoaded) {}

    void Restore() const {
        std::copy(flash_.begin(), flash_.end(), FlashBuf);
        std::copy(eep_.begin(), eep_.end(), EepBuf);
        std::copy(cfg_.begin(), cfg_.end(), CfgBuf);
        FlashMaxAdr = flashMaxAdr_;
        EepLoaded = eepLoaded_;
        CfgLoaded = cfgLoaded_;
        RestoreRange();
    }
    void RestoreRange() const {
        FlashEndAdr = flashEndAdr_;
        FlashPageCnt = flashPageCnt_;
    }
    // The code-flash or option-byte image took something since.
    bool CodeOrOptionBytesChanged() const {
        return FlashMaxAdr != flashMaxAdr_ || CfgLoaded != cfgLoaded_ ||
               !std::equal(flash_.begin(), flash_.end(), FlashBuf) ||
               !std::equal(cfg_.begin(), cfg_.end(), CfgBuf);
    }

  private:
    std::vector<uint8_t> flash_, eep_, cfg_;
    uint32_t flashMaxAdr_, flashEndAdr_;
    uint16_t flashPageCnt_;
    uint8_t eepLoaded_, cfgLoaded_;
};

// A text reader's result: a format or checksum error leaves an image that must not be programmed.
// The operator sees the warning for data out of chip (dropped) and keeps what the chip holds; an
// unattended run, where nobody sees a warning, takes only a file read without any finding (its
// skipped lines are logged as the format mismatch they are).
bool ReaderAccepted(uint8_t status, uint32_t chipBytes) {
    const bool unattended = CmdLinMode != 0;
    if (unattended) ReportLoadFault(ParseStatusText(status == psNoColon ? uint8_t(psFormatErr) : status));
    if (FormatOrSumError(status) || (unattended && status != psOk)) return false;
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
    if (RefusedWhileGangBusy()) return;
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
    imageRefused_ = false;
    LoadObjFile(path);
    if (ChkBoxErsDF->Visible()) ChkBoxErsDF->SetChecked(true);
}

void TQuorinVyrPrg::SpdBtnLoadMoreClick() {
    if (RefusedWhileGangBusy()) return;
    if (!RequireChip() || !OpenDialog1.Execute() || !ChooseBinLoadOfs(OpenDialog1.FileName)) return;
    const std::string path = OpenDialog1.FileName;
    LogFileLoaded(path);
    // An image that no file has named yet (a chip change unloaded the last one) is this file's.
    if (ObjFileName.empty()) {
        ObjFileName = ExtractFileName(path);
        StatusBar1->SetPanelText(2, path);
    }
    LoadObjFile(path);
}

void TQuorinVyrPrg::LoadObjFile(const std::string& fileName) {
    // The status bar names the file and its checksums only once the image is loaded, so a read
    // that raises or a refused file leaves it telling of no image.
    const std::string shownFile = StatusBar1->PanelText(2);
    ShowNoImageInStatusBar();
    // So do the views: a read that raises leaves them showing nothing of the image it cleared.
    EmptyImgViews();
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
    RefreshLoadedImage();
    ViewPageCtrl->SetActivePage(ChipSett);
    // After a refused file only a new image (open, project) can be programmed.
    DataLoaded = loaded && !imageRefused_ ? 1 : 0;
    if (DataLoaded != 0) {
        StatusBar1->SetPanelText(2, shownFile);
    } else {
        ShowNoImageInStatusBar();
        EmptyImgViews();
    }
}

void TQuorinVyrPrg::RefreshLoadedImage() {
    SetPrgRange();
    RecalcPrgRange = 0;
    CalcImgChkSum();
    FillFlashView();
    if (EepSize > 0)
        FillEepView();
    else
        TabSheetEEP->SetTabVisible(false);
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
        break;
    case TObjFormat::ofSRec:
        status = ParseSRecFile(fileName, FileStartAdr, FileEndAdr, FileAcc32, ReaderBox(), &chipBytes);
        break;
    case TObjFormat::ofBin:
        return ReadBinObjFile(fileName);
    default:
        status = psFormatErr;
        ReportLoadFault(ParseStatusText(status));
        imageRefused_ = true;
        return false;
    }
    if (FormatOrSumError(status)) imageRefused_ = true;
    return ReaderAccepted(status, chipBytes);
}

bool TQuorinVyrPrg::ReadBinObjFile(const std::string& fileName) {
    // An unattended run never waits for a person: the file goes where the dialog would propose.
    if (CmdLinMode != 0) BinLoadOfs = FlashStartAdr;
    // An offset the operator typed is checked nowhere else: one at or beyond the chip's flash end
    // would load nothing the chip can take.
    const uint32_t flashBytes = FlashSizeKB * 1024u;
    if (BinLoadOfs >= flashBytes) {
        ReportLoadFault(ParseStatusText(psOutOfChip));
        return false;
    }
    // The chip takes the bytes up to its flash's end; the rest of a longer file lies outside it.
    const std::span<uint8_t> room = BufFromIdx(FlashBuf, BinLoadOfs);
    uint32_t lastIdx = 0;
    LoadBinFileSum(fileName, room.first(std::min<size_t>(room.size(), flashBytes - BinLoadOfs)), lastIdx,
                   FileAcc32);
    FileStartAdr = FlashStartAdr + BinLoadOfs;
    FileEndAdr = FlashStartAdr + BinLoadOfs + lastIdx;
    FlashMaxAdr = FileEndAdr;
    if (FileLongerThan(fileName, uint64_t{lastIdx} + 1)) {
        ReportLoadFault(ParseStatusText(psOutOfChip));
        if (CmdLinMode != 0) return false;
    }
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
    if (RefusedWhileGangBusy()) return;
    if (!RequireChip() || !OpenDialog1.Execute()) return;
    const std::string path = OpenDialog1.FileName;
    AddInfoMsg(SelLangStr("NVM File \"" + path + "\" has been loaded!", "NVM文件 \"" + path + "\" 已加载！"));
    const TObjFormat format = ObjFormatOf(path);
    if (format == TObjFormat::ofHex || format == TObjFormat::ofSRec) {
        ReadNVMTextFile(path, format == TObjFormat::ofHex);
    } else {
        // The data flash ends where the chip's does: of a longer file it keeps what fits.
        uint32_t lastIdx = 0, sum = 0;
        LoadBinFileSum(path, std::span(EepBuf).first(std::min<size_t>(EepSize, sizeof EepBuf)), lastIdx, sum);
        if (FileLongerThan(path, static_cast<uint32_t>(lastIdx + 1)))
            ReportLoadFault(ParseStatusText(psOutOfChip));
    }
    if (EepSize > 0) FillEepView();
}

void TQuorinVyrPrg::ReadNVMTextFile(const std::string& path, bool hex) {
    // The text formats place every record by its address, as the object-file command reads them,
    // and so into the chip's whole code flash. A refused file leaves every image as it was.
    const TImageSnapshot before;
    SetWholeFlashRange();
    uint32_t minAdr = 0, maxAdr = 0, sum = 0, chipBytes = 0;
    const uint8_t status = hex ? ParseHexFile(path, minAdr, maxAdr, sum, ReaderBox(), &chipBytes)
                               : ParseSRecFile(path, minAdr, maxAdr, sum, ReaderBox(), &chipBytes);
    if (!ReaderAccepted(status, chipBytes)) {
        before.Restore();
        return;
    }
    if (!before.CodeOrOptionBytesChanged()) {
        before.RestoreRange();
        return;
    }
    if (FlashMaxAdr > FlashEndAdr) FlashMaxAdr = FlashEndAdr;
    RefreshLoadedImage();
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
    if (RefusedWhileGangBusy()) return;
    if (!OpenDialogPrj.Execute()) return;
    OpenPrjFile(OpenDialogPrj.FileName);
}

void TQuorinVyrPrg::OpenPrjFile(const std::string& fileName) {
    AddInfoMsg("Load Trelvo Project file of \"" + fileName + "\" at " + platform::DateText());
    // The reader changes nothing of the shared state unless the whole file is good.
    if (LoadPrjFile(fileName, &FileBox) != prOk) {
        DataLoaded = 0;
        ChipSelected = 0;
        ShowNoImageInStatusBar();
        EmptyImgViews();
        return;
    }
    CfgLoaded = (PrjFlags & 0x10) != 0 ? 1 : 0;
    EepLoaded = (PrjFlags & 0x20) != 0 ? 1 : 0;
    imageRefused_ = false;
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
