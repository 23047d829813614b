/*
 * Builds and runs the main window: construction, start-up, language switching, gauge layout, chip
 * change and shutdown. The constructor creates the controls, gives each unit a serial-port
 * component from the factory, binds the handlers and publishes the window in the shared pointers.
 * The destructor clears those shared slots only where they still hold this window's parts.
 * FormShow resets the images, loads the programmer firmware file, enters command-line mode when
 * there are arguments and then asks for the device search. FormClose runs the shutdown once: the
 * timers stop, the ports close and the run log is written.
 */
#include "KQ2xVyrMain.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include <QCoreApplication>

#include "About.h"
#include "Application.h"
#include "ChipSelecVyr.h"
#include "Clock.h"
#include "ConfigLog.h"
#include "Crc16.h"
#include "DefFlags.h"
#include "DefGlobals.h"
#include "FM33xChipSet.h"
#include "HdlCmdLinParmX.h"
#include "HdlFmWrUpX.h"
#include "LanguagSX.h"
#include "MessageSink.h"
#include "NoCasePath.h"
#include "ProgramPath.h"
#include "ReplyHandlers.h"
#include "UnitLog.h"

uint8_t RecalcPrgRange = 0;
// Set at the end of the constructor and cleared by the destructor only while it still points at
// that window.
TQuorinVyrPrg* QuorinVyrPrg = nullptr;

namespace {

constexpr const char* kFirmwareFile = "ZQ100VYR.FWR";

// `count` times the character of `chars` that is widest in the grid's font.
std::string WidestRun(const TStringGrid* grid, const std::string& chars, int count) {
    // Each character is measured on its own in the grid's font, and the widest one is repeated;
    // for example, count 8 over the hex digits gives eight copies of the widest digit.
    const char widest = *std::max_element(chars.begin(), chars.end(), [grid](char a, char b) {
        return grid->CellWidthFor(std::string(1, a)) < grid->CellWidthFor(std::string(1, b));
    });
    return std::string(static_cast<size_t>(count), widest);
}

// The address and text columns at their design widths, wider where the font needs it to show any
// address "0x%08X" and any 16 characters whole.
void FitHexColumns(TStringGrid* grid, int addressWidth, int textWidth) {
    // The text column shows bytes 0x20..0x7F as themselves and '.' for any other byte, so this
    // string holds every character that column can show.
    std::string printable = ".";
    for (int c = 0x20; c <= 0x7F; ++c)
        printable += static_cast<char>(c);
    // Column 0 takes the larger of its design width and "0x" plus eight of the widest hex digit.
    grid->SetColWidth(
        0, std::max(addressWidth, grid->CellWidthFor("0x" + WidestRun(grid, "0123456789ABCDEF", 8))));
    // Column 17 is the text column, and it is sized for sixteen of the widest printable character.
    grid->SetColWidth(17, std::max(textWidth, grid->CellWidthFor(WidestRun(grid, printable, 16))));
}

// The text of the language in force.
std::string InLanguage(const char* english, const char* chinese) {
    // Wraps SelLangStr as a plain function so it can be passed where a TTextPick is expected.
    return SelLangStr(english, chinese);
}

} // namespace

std::string FwrFilePath() {
    return platform::FindNoCaseFile(AppDir + kFirmwareFile);
}

TQuorinVyrPrg::TQuorinVyrPrg(std::vector<std::string> args, const TCommFactory& commFactory)
    : TForm(nullptr, kClientWidth, kClientHeight), args_(std::move(args)) {
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    SetCaption("ZQ100VYR");
    SetKeyPreview(true);
    // Unit n gets SPComm<n+1>, and the same order is used by PortOf.
    std::unique_ptr<ICommPort>* ports[] = {&SPComm1, &SPComm2, &SPComm3, &SPComm4, &SPComm5,
                                           &SPComm6, &SPComm7, &SPComm8, &SPComm9, &SPComm10};
    for (int unit = 0; unit < MaxUnits; ++unit)
        *ports[unit] = commFactory(unit);
    CreateButtonPanel();
    CreateViews();
    CreateMenus();
    CreateDialogs();
    // Timer2 is switched on by FormShow once the start-up state is set.
    Timer1 = new TTimer(this, 10, true);
    Timer2 = new TTimer(this, 50, false);
    // The texts start in Chinese. FormShow then chooses the language from the system and applies
    // the texts again.
    ApplyWindowTexts([](const char*, const char* chinese) { return std::string(chinese); });
    // The handlers are bound only after every control exists, because each binding refers to the
    // controls created above.
    ConnectHandlers();
    BindFileHandlers();
    BindDialogHandlers();
    BindOptionByteHandlers();
    BindDevSearchHandlers();
    BindOperatorCommands();
    // The window is published only once it is fully built.
    QuorinVyrPrg = this;
    MainWnd = this;
}

TQuorinVyrPrg::~TQuorinVyrPrg() {
    // The shared slots must not outlive the components they refer to.
    for (int unit = 0; unit < MaxUnits; ++unit) {
        // A slot is cleared only when it still holds this window's component. A slot that now
        // points elsewhere is left alone.
        if (CommArr[unit] == PortOf(unit)) CommArr[unit] = nullptr;
        if (GaugeArr[unit] == GaugeOf(unit)) GaugeArr[unit] = nullptr;
    }
    if (LogMemo == InfoMemo) LogMemo = nullptr;
    if (MainWnd == this) MainWnd = nullptr;
    if (QuorinVyrPrg == this) QuorinVyrPrg = nullptr;
}

void TQuorinVyrPrg::ConnectHandlers() {
    OnShow = [this] { FormShow(); };
    OnClose = [this] { FormClose(); };
    MCUNameEdit->OnChange = [this] { MCUNameEditChange(); };
    SpdBtnExit->OnClick = [this] { SpdBtnExitClick(); };
    Exit1->OnClick = [this] { SpdBtnExitClick(); };
    About1->OnClick = [this] { About1Click(); };
    DevButton->OnClick = [this] { DevButtonClick(); };
    Chinese1->OnClick = [this] { Chinese1Click(); };
    English1->OnClick = [this] { English1Click(); };
    ClearInformation1->OnClick = [this] { ClearInformation1Click(); };
    CopytoCli1->OnClick = [this] { CopytoCli1Click(); };
}

ICommPort* TQuorinVyrPrg::PortOf(int unit) const {
    const std::unique_ptr<ICommPort>* ports[] = {&SPComm1, &SPComm2, &SPComm3, &SPComm4, &SPComm5,
                                                 &SPComm6, &SPComm7, &SPComm8, &SPComm9, &SPComm10};
    // Any unit outside 0..MaxUnits-1 gives nullptr.
    return unit >= 0 && unit < MaxUnits ? ports[unit]->get() : nullptr;
}

TGauge* TQuorinVyrPrg::GaugeOf(int unit) const {
    TGauge* const gauges[] = {Gauge1, Gauge2, Gauge3, Gauge4, Gauge5,
                              Gauge6, Gauge7, Gauge8, Gauge9, Gauge10};
    return unit >= 0 && unit < MaxUnits ? gauges[unit] : nullptr;
}

ICommPort* TQuorinVyrPrg::CommComponent(int unit) {
    return PortOf(unit);
}

IGauge* TQuorinVyrPrg::GaugeComponent(int unit) {
    return GaugeOf(unit);
}

void TQuorinVyrPrg::SetInfoPanelText(const std::string& text) {
    InfoPanel->SetCaption(text);
}

TMsgAnswer TQuorinVyrPrg::ErrorBoxYesAbort(const std::string& text) {
    // Every answer other than Yes, including closing the box, is returned as maAbort.
    return MessageDlg(text, mtError, mbYes | mbAbort) == mrYes ? TMsgAnswer::maYes : TMsgAnswer::maAbort;
}

void TQuorinVyrPrg::ClearPortBoxItems() {
    ComboBoxCOM->ClearItems();
}

void TQuorinVyrPrg::AddPortBoxItem(const std::string& item) {
    ComboBoxCOM->AddItem(item);
}

int TQuorinVyrPrg::PortBoxItemCount() const {
    return ComboBoxCOM->ItemCount();
}

std::string TQuorinVyrPrg::PortBoxItem(int index) const {
    return ComboBoxCOM->Item(index);
}

void TQuorinVyrPrg::SetPortBoxText(const std::string& text) {
    ComboBoxCOM->SetText(text);
}

void TQuorinVyrPrg::LogRdCfgChk(uint8_t unit) {
    ::LogRdCfgChk(unit, CalcCrc16Ccitt);
}

void TQuorinVyrPrg::ResetVoltageChoice() {
    RadioGpVolt->SetItemIndex(0);
    RadioGpVolt->SetEnabled(true);
}

void TQuorinVyrPrg::AddInfoMsg(const std::string& text) {
    // Each log line is prefixed with "> " and the time of day.
    InfoMemo->AddLine("> " + platform::TimeOfDayText() + " " + text);
}

void TQuorinVyrPrg::FormShow() {
    // AppDir must be set before the result file is removed and FwrFilePath runs, because both
    // build their paths from it.
    AppDir = platform::ExtractFilePath(platform::ProgramFilePath());
    PageControlSet->SetActivePage(TabSheetSN);
    InfoMemo->AddLine("");
    // Flag 1 means English (English1Click sets it), so any system language other than Chinese
    // starts the program in English.
    SetLangFlag(SysLangNotChinese() ? 1 : 0);
    UpdateUILanguage();
    Chinese1->SetChecked(IsEnglish == 0);
    English1->SetChecked(IsEnglish != 0);
    RecalcPrgRange = 0;
    CmdLinErrFlag = 0;
    LogMemo = InfoMemo;
    ReadLogCfg(LogCfgForm);
    InitMainView();
    // Both images start as all 0xFF. FillHexGrid treats only bytes other than 0xFF as programmed
    // data-flash content.
    std::memset(FlashBuf, 0xFF, sizeof FlashBuf);
    std::memset(EepBuf, 0xFF, sizeof EepBuf);
    TotDev = 1;
    PrgModelCode = 0x4A;
    InitDevCfg();
    LayoutGauges(TotDev);
    std::error_code removeError;
    // The error_code overload does not throw. A file that is not there is not an error, so only a
    // failed removal sets removeError.
    std::filesystem::remove(AppDir + ResDwFileName, removeError);
    // An old result would be read as this run's: an unattended run that cannot remove it ends.
    if (removeError && !args_.empty()) {
        AddInfoMsg(SelLangStr(std::string("Cannot remove old ") + ResDwFileName + "!",
                              std::string("无法删除旧文件 ") + ResDwFileName + "！"));
        CmdLinFail(ceDnldFailed);
    }
    if (const std::string fwr = FwrFilePath(); !fwr.empty()) {
        LoadFmWrFile(fwr);
        if (FmWrValid == 0)
            AddInfoMsg(SelLangStr(std::string("Invalid firmware file ") + kFirmwareFile + "!",
                                  std::string("固件文件 ") + kFirmwareFile + " 无效！"));
    } else {
        FmWrValid = 0;
        AddInfoMsg("File of \"ZQ100VYR.FWR\" not Found!");
        // An unattended run must not wait for a person to close a box.
        if (args_.empty())
            ShowMessage(SelLangStr(std::string("File \"") + kFirmwareFile + "\" not found, Please confirm!",
                                   std::string("文件\"") + kFirmwareFile + "\"没有找到，请确认！"));
    }
    CmdLinAutoClose = 0;
    if (!args_.empty()) {
        DnldDoneCnt = 0;
        CmdLinMode = 1;
        CmdLinAutoClose = 0;
        exitStatus_ = 1; // until "Download Success" is written
        for (TSpeedButton* button :
             {AutoSpdBtn, SpdBtnBlankChk, SpdBtnErase, SpdBtnProg, SpdBtnVerify, SpdBtnOpen, SpdBtnLoadMore})
            button->SetVisible(false);
        // A mistake of the arguments ends the run before the search touches any unit.
        CheckCmdLinArgs(args_);
    } else {
        CmdLinMode = 0;
    }
    // The reply handlers are registered before the search request is set and the 50 ms timer
    // starts.
    RegisterReplyHandlers();
    FindDevReq = 1;
    Timer2->SetEnabled(true);
}

void TQuorinVyrPrg::InitMainView() {
    // Puts the chip state back to "no chip selected": 128 KB of flash, 256-byte configuration
    // pages and no data-flash area.
    SnCfgFlags = 0x7C;
    ViewPageCtrl->SetActivePage(ChipSett);
    // The address column is 70 or 73 px and the text column is 130 px at design size, widened by
    // FitHexColumns where the font needs it.
    FitHexColumns(HexViewer, 70, 130);
    FitHexColumns(EEPDataView, 73, 130);
    // Header row 0 labels byte columns 1..16 with the hex digits 0..F, each preceded by two
    // spaces.
    for (int c = 1; c <= 16; ++c) {
        const char digit = "0123456789ABCDEF"[c - 1];
        HexViewer->SetCell(c, 0, std::string("  ") + digit);
        EEPDataView->SetCell(c, 0, std::string("  ") + digit);
    }
    OpbWriteEn = DataLoaded = ChipSelected = 0;
    FlashSizeKB = 128;
    CfgPageSize = 256;
    EepSize = 0;
    ChipSeriesCode = 0;
    PrgModelCode = 0x4A;
    ChipPartIdx = 0;
    CfgSize = 0;
    PrgCfgFlags = RunCfgFlags = SeriesCfgFlags = EraseCfgFlags = ChipCfgFlags = 0;
    SnAddr = 0xFFFFFF;
    MCUNameEdit->SetText("请选择目标MCU的型号...");
}

void TQuorinVyrPrg::UpdateUILanguage() {
    ApplyWindowTexts(InLanguage);
    UseQtTexts(IsEnglish == 0);
}

void TQuorinVyrPrg::Chinese1Click() {
    SetLangFlag(0);
    UpdateUILanguage();
    Chinese1->SetChecked(true);
    English1->SetChecked(false);
}

void TQuorinVyrPrg::English1Click() {
    SetLangFlag(1);
    UpdateUILanguage();
    Chinese1->SetChecked(false);
    English1->SetChecked(true);
}

void TQuorinVyrPrg::LayoutGauges(uint8_t count) {
    // An even number of gauges stacked upwards from the bottom one; the log ends 5 pixels above.
    const int shown = count <= 1 ? 1 : std::min(MaxUnits, (count + 1) / 2 * 2);
    for (int unit = 0; unit < MaxUnits; ++unit) {
        TGauge* gauge = GaugeOf(unit);
        gauge->SetVisible(unit < shown);
        // The last shown gauge sits at top 466 and each earlier one 20 px higher. With 4 gauges
        // shown, unit 0 sits at 406.
        if (unit < shown) gauge->SetTop(466 - (shown - 1 - unit) * 20);
    }
    // Gauge1 is always shown and is the topmost gauge, so the log's height is measured from it.
    InfoMemo->SetHeight(Gauge1->Top() - 40);
}

void TQuorinVyrPrg::MCUNameEditChange() {
    // The image, the views and the data-flash boxes are dropped only when a chip was already
    // selected. ChkBoxChip is unchecked in every case.
    if (ChipSelected != 0) {
        FlashReadDone = 0;
        DataLoaded = 0;
        EmptyImgViews();
        // What the status bar tells of the unloaded image goes with it.
        ShowNoImageInStatusBar();
        ShowDataFlashItems();
        ChkBoxPrgDF->SetChecked(false);
        ChkBoxErsDF->SetChecked(false);
        // The customer parts keep their option bytes read-only. Every other part becomes editable
        // again.
        OpbEditable = IsCustomerPart(ChipName) ? 0 : 1;
        const std::string name = MCUNameEdit->Text();
        AddInfoMsg(SelLangStr("Chip \"" + name + "\" has been selected!", "芯片 \"" + name + "\" 已选择！"));
    }
    ChkBoxChip->SetChecked(false);
}

void TQuorinVyrPrg::EmptyImgViews() {
    for (TStringGrid* view : {HexViewer, EEPDataView}) {
        view->SetRowCount(1);
        view->Repaint();
    }
}

void TQuorinVyrPrg::ShowNoImageInStatusBar() {
    ShowStatusLabels(InLanguage);
    StatusBar1->SetPanelText(2, {});
}

void TQuorinVyrPrg::ShowDataFlashItems() {
    const bool hasEep = EepSize > 0;
    ChkBoxPrgDF->SetVisible(hasEep);
    ChkBoxErsDF->SetVisible(hasEep);
    TabSheetEEP->SetTabVisible(hasEep);
    ReadChipDataFlash1->SetVisible(hasEep);
}

void TQuorinVyrPrg::DevButtonClick() {
    // Another chip brings its own option bytes and range: editability and checksums follow it. A
    // run may start while the dialog is open: its choice is asked again before it is taken.
    if (RefusedWhileGangBusy()) return;
    if (RunChipSelection(this, *MCUNameEdit, *ChkBoxErsDF, RefusedWhileGangBusy)) ComputeImgChkSum();
}

void TQuorinVyrPrg::CloseOpenPorts() {
    for (int unit = 0; unit < MaxUnits; ++unit)
        if (CommArr[unit] && CommArr[unit]->Handle() != 0) CommArr[unit]->CloseComm();
}

void TQuorinVyrPrg::SpdBtnExitClick() {
    CloseOpenPorts();
    Close();
}

void TQuorinVyrPrg::StopFromOutside() {
    // After the window has closed, a stop does nothing. In window mode it behaves as the Exit
    // button.
    if (closed_) return;
    if (!CmdLinMode) {
        SpdBtnExitClick();
        return;
    }
    AddInfoMsg(SelLangStr("The run was stopped from outside!", "运行被外部终止！"));
    CmdLinFail(ceDnldFailed); // a failure already flagged keeps its code
    EndUnattendedRun();
}

bool TQuorinVyrPrg::LookForStop() {
    // An empty TakeStopRequest means no stop can ever arrive.
    if (!TakeStopRequest || !TakeStopRequest()) return false;
    StopFromOutside();
    QCoreApplication::exit(0); // the loops of boxes still open end as well
    return true;
}

void TQuorinVyrPrg::FormClose() {
    // A close can arrive again from a nested loop or a later tick; the shutdown runs once.
    if (closed_) return;
    closed_ = true;
    // Both timers stop first, so no tick runs while the ports close and the log is written.
    Timer1->SetEnabled(false);
    Timer2->SetEnabled(false);
    CloseOpenPorts();
    WriteRunLog();
}

namespace {
// What a log writer would have shown in a box.
class TBoxText : public IMessageSink {
  public:
    void ShowMessage(const std::string& text) override { Text = text; }
    std::string Text;
};
} // namespace

void TQuorinVyrPrg::LogCutOffUnits() {
    // Every unit still marked busy gets a cut-off line before the log is written.
    for (uint8_t u = 0; u < MaxUnits; ++u)
        if (UnitBusy[u])
            LogUnitMsg(SelLangStr("Operation cut off by the end of the program!", "操作因程序结束而中断！"),
                       u);
}

bool TQuorinVyrPrg::WriteRunLog() {
    if (logWritten_) return true;
    // The flag is set before the write. A later call therefore returns true without writing, even
    // if the first write failed.
    logWritten_ = true;
    LogCutOffUnits();
    if (!CmdLinMode) {
        // Window mode returns true whatever the writer does.
        WriteLogFile(LogCfgForm);
        return true;
    }
    TBoxText failure;
    try {
        WriteUnattendedLogFile(LogCfgForm, failure);
    } catch (const std::exception& e) {
        // An exception's message counts as a failure, in the same way as a reported message.
        failure.ShowMessage(e.what());
    }
    if (failure.Text.empty()) return true;
    // The reason goes both to the information log and to the list that the program entry prints on
    // the error output.
    AddInfoMsg(failure.Text);
    unwrittenFiles_.push_back(failure.Text);
    return false;
}

void TQuorinVyrPrg::About1Click() {
    // The About box opens only when its form exists.
    if (AboutForm) AboutForm->ShowModal();
}

void TQuorinVyrPrg::ClearInformation1Click() {
    InfoMemo->Clear();
}

void TQuorinVyrPrg::CopytoCli1Click() {
    InfoMemo->CopyToClipboard();
}
