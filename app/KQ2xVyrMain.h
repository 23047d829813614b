#pragma once
// The main window: the operator's whole view of the gang of programmer units. Its state lives in
// the shared program state; the window holds the controls, the ten unit gauges and the ten
// serial-port components.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Buttons.h"
#include "ChoiceControls.h"
#include "CommFactory.h"
#include "Containers.h"
#include "Dialogs.h"
#include "Form.h"
#include "Gauge.h"
#include "Menus.h"
#include "SpinEdit.h"
#include "StringGrid.h"
#include "TextControls.h"
#include "Timer.h"
#include "UnitTypes.h"
#include "WindowLinks.h"

// The program range must be recomputed before the next settings collection.
extern uint8_t RecalcPrgRange;

class TQuorinVyrPrg : public TForm, public IMainWindowLink {
  public:
    // The client area of the window's definition, which its controls are laid out in.
    static constexpr int kClientWidth = 919, kClientHeight = 596;

    // args: the program's arguments without the program name; any argument means command-line
    // mode.
    explicit TQuorinVyrPrg(std::vector<std::string> args,
                           const TCommFactory& commFactory = DefaultCommFactory());
    ~TQuorinVyrPrg() override;

    // IMainWindowLink
    void AddInfoMsg(const std::string& text) override;
    ICommPort* CommComponent(int unit) override;
    IGauge* GaugeComponent(int unit) override;
    void ResetVoltageChoice() override;
    void SetInfoPanelText(const std::string& text) override;
    TMsgAnswer ErrorBoxYesAbort(const std::string& text) override;
    void AdvanceSn(uint32_t by) override;
    void ShowRdCodeChk() override;
    void FillEepView() override;
    void LogRdCfgChk(uint8_t unit) override;
    void ClearPortBoxItems() override;
    void AddPortBoxItem(const std::string& item) override;
    int PortBoxItemCount() const override;
    std::string PortBoxItem(int index) const override;
    void SetPortBoxText(const std::string& text) override;

    // Hex views and image checksums
    void CalcImgChkSum();
    void CalcAllDataCrc();
    void FillFlashView();
    void RefreshImgViews();
    // After fixed data went into an image: the program range, the checksums and both views anew.
    void FixedDataWritten();

    // Object-file and project-file commands
    void FileOpenBtnClick();
    void SpdBtnLoadMoreClick();
    // Loads the file into the image by its extension; DataLoaded is 1 only when it loaded well and
    // the chip got some of its data.
    void LoadObjFile(const std::string& fileName);
    void LoadNVMData1Click();
    void FileSaveBtnClick();
    void SaveFlashFile();
    void SaveNVMDatatoFile1Click();
    void SavetoHEXFileWithCFG1Click();
    void SpdBtnLdPrjClick();
    // A good project sets the chip, the images and the job controls; any other leaves neither a
    // chip nor data marked as present.
    void OpenPrjFile(const std::string& fileName);
    void SavetoProjectFile1Click();
    TFileDialog SaveDialogHEX{TFileDialogKind::fdSave};
    // The program's arguments without the program name.
    const std::vector<std::string>& Params() const { return args_; }

    // Operator commands: each checks its preconditions, collects the settings where it needs them
    // and starts its step on every linked idle unit (the reads on unit 0 only).
    void AutoSpdBtnClick();
    void SpdBtnDownLoadClick();
    // The download on every linked idle unit, with the settings collected first; checks nothing.
    // A bad number in a settings box raises platform::EConvertError before anything is sent.
    void DnldAllUnits();
    void SpdBtnBlankChkClick();
    void SpdBtnEraseClick();
    void SpdBtnProgClick();
    void SpdBtnVerifyClick();
    void SpdBtnWrtOPBClick();
    void ReadChipMemory1Click();
    void ReadChipDataFlash1Click();
    void ReadNVmData1Click();
    void ReadAddress1Click();
    void ReadFM33xxChipID1Click();
    void FormKeyPress(char key);
    void ChkBoxAutoClick();

    // Settings collection and serial-number controls. CollectCtrlCfg raises
    // platform::EConvertError for a serial-number box that holds no integer.
    void CollectCtrlCfg();
    void CheckBoxSNClick();
    void ChkBoxSNDPClick();
    void CheckBoxCtrlClick();
    void ChkBoxChipClick();
    void ChkBoxPrgDFClick();

    void FormShow();
    void InitMainView();
    void UpdateUILanguage();
    void LayoutGauges(uint8_t count);
    void FormClose();

    void Chinese1Click();
    void English1Click();
    void MCUNameEditChange();
    void DevButtonClick();
    void SpdBtnExitClick();
    void About1Click();
    void ClearInformation1Click();
    void CopytoCli1Click();

    // Option-byte editors (KQ2xVyrOptionBytes.cpp)
    void ButtonCfgClick();
    void ShowOptionByte1Click();
    void BindOptionByteHandlers();

    // Device search, timers, port events and the gang-wide programmer commands
    void BitBtnFindDevClick();
    void SearchDevices();
    void Timer1Timer();
    void Timer2Timer();
    void SPCommReceiveData(int unit, const uint8_t* buffer, uint16_t length);
    void SPCommReceiveError(int unit, uint32_t eventMask);
    void SPCommRequestHangup(int unit);
    void StartOfflineProgrm1Click();
    void N10Click();
    void DoFirmwareUpgrade1Click();
    // The hand-over to the command-line runner once every unit in use has answered; runs
    // CmdLineRunner (set by the command-line module) when there is one.
    void RunCmdLine();
    std::function<void()> CmdLineRunner;
    // The program was asked from outside to stop (a stop signal): in command-line mode the run
    // ends at once, sending nothing more, with its record (0x50, the reason in the run log); in
    // window mode the program ends as its Exit command ends it. Nothing once the window has closed.
    void StopFromOutside();
    // Takes a stop asked from outside since the last look (set by the program entry once the
    // window's start-up is over); empty: none comes.
    std::function<bool()> TakeStopRequest;
    // A stop asked from outside is acted on (StopFromOutside, then every loop ends, those of boxes
    // still open too); true when there was one. The program entry calls it when a stop signal
    // comes, the device search before it sends after a wait of the GUI thread.
    bool LookForStop();
    // The program's exit status: 0 in window mode; in command-line mode 0 only once "Download
    // Success" was written to the result file, 1 after a failure line (or no result at all), 2 when
    // the result line could not be written.
    int ExitStatus() const { return exitStatus_; }
    // Command-line mode: for the result file and the run log, when they could not be written, the
    // file and the reason, in the order the run met them; the program entry tells them on the
    // error output, where they reach someone also when neither file does.
    const std::vector<std::string>& UnwrittenFiles() const { return unwrittenFiles_; }

    // Button panel
    TPanel* PanelBtns;
    TSpeedButton *SpdBtnOpen, *SpdBtnLoadMore, *SpdBtnLdPrj, *SpdBtnDownLoad, *AutoSpdBtn, *SpdBtnBlankChk,
        *SpdBtnErase, *SpdBtnProg, *SpdBtnVerify, *SpdBtnWrtOPB, *SpdBtnExit;
    // Views
    TPageControl* ViewPageCtrl;
    TTabSheet *ChipSett, *TabSheetFlash, *TabSheetEEP;
    TStringGrid *HexViewer, *EEPDataView;
    // Chip set
    TGroupBox* GroupBoxChip;
    TLabel* LabelMcu;
    TEdit* MCUNameEdit;
    TBitBtn* DevButton;
    TSpeedButton *ButtonCfg, *ButtonCfgSN;
    TCheckBox *ChkBoxChip, *ChkBoxPrgDF, *ChkBoxErsDF;
    TRadioGroup *RadioGpVolt, *RadioGroupSPDF;
    // Communication
    TGroupBox* GroupBoxCom;
    TLabel* LabelSDEV;
    TComboBox* ComboBoxCOM;
    TBitBtn* BitBtnFindDev;
    // Program config: serial number, number and detection, control signals
    TGroupBox* GroupBoxCfg;
    TPageControl* PageControlSet;
    TTabSheet *TabSheetSN, *TabSheet2, *TabSheetSG;
    TCheckBox *CheckBoxSN, *ChkBoxSNDP, *SNOrderChk, *ChkBoxPCSN;
    TLabel *LabelSNC, *LabelSnGain, *LabelSNAddr;
    TEdit *SNEdit1, *GainEdit, *AddrEdit;
    TCheckBox *CheckBoxCtrl, *ChkBoxAuto, *ChkBoxBlkEr;
    TLabel *LabelMaxNum, *LabelTimIn, *LabelTimOut;
    TSpinEdit *SpinEditNum, *SpinEditIn, *SpinEditOut;
    TCheckBox *CheckBoxRun, *ChkBoxVDD, *ChkBoxRunSHT;
    TLabel *LabelPowUp, *LabelPowDW;
    TSpinEdit *SpinEditRTM, *SpinEditVddTim, *SpinEditPwDnTim;
    TRadioGroup* RadioGrpRST;
    // Device panel, information log and the unit gauges (unit n shows on Gauge<n+1>)
    TPanel* InfoPanel;
    TMemo* InfoMemo;
    TGauge *Gauge1, *Gauge2, *Gauge3, *Gauge4, *Gauge5, *Gauge6, *Gauge7, *Gauge8, *Gauge9, *Gauge10;
    TStatusBar* StatusBar1;
    // Menus
    TMainMenu* MainMenu1;
    TMenuItem *File1, *Execute1, *LoadNVMData1, *LoadFromProjectFile1, *SavetoProjectFile1, *SaveFile1,
        *SaveNVMDatatoFile1, *SavetoHEXFileWithCFG1, *Exit1;
    TMenuItem *Command1, *AutoProgram1, *Download1, *BlankCheck1, *EraseChip1, *Programming1,
        *VeriufyDownload1, *WriteNVMData1, *ReadChipMemory1, *ReadChipDataFlash1, *ReadNVmData1,
        *ReadMG32xxChipID1, *ShowOptionByte1, *DoFirmwareUpgrade1;
    TMenuItem *N4, *StartOfflineProgrm1, *N10, *N6, *ReadAddress1;
    TMenuItem *Language1, *Chinese1, *English1;
    TMenuItem *Help1, *About1;
    TPopupMenu* PopupMenu2;
    TMenuItem *ClearInformation1, *CopytoCli1;
    TPopupMenu* PopupMenuOTP;
    TMenuItem *LoadFileOTP, *SavetoFile1;
    // Timers: 10 ms unit time-outs, 50 ms device search
    TTimer *Timer1, *Timer2;
    // File dialogs
    TFileDialog OpenDialog1{TFileDialogKind::fdOpen}, SaveDialog1{TFileDialogKind::fdSave},
        OpenDialogPrj{TFileDialogKind::fdOpen}, SaveDialogPrj{TFileDialogKind::fdSave};
    // Serial-port components of units 0..9
    std::unique_ptr<ICommPort> SPComm1, SPComm2, SPComm3, SPComm4, SPComm5, SPComm6, SPComm7, SPComm8,
        SPComm9, SPComm10;

    // Project settings and the files dialogs (KQ2xVyrDialogs.cpp)
    // The job controls from the shared state after a project load.
    void ShowPrjCfg();
    void ButtonCfgSNClick();
    void ConfigLogFile1Click();
    TMenuItem* ConfigLogFile1;

  private:
    void BindDialogHandlers();
    using TTextPick = std::function<std::string(const char* english, const char* chinese)>;
    void CreateButtonPanel();
    void CreateViews();
    void CreateChipSettings(QWidget* sheet);
    void CreateJobSettings(QWidget* sheet);
    void CreateLogAndGauges(QWidget* sheet);
    void CreateMenus();
    void CreateDialogs();
    void ConnectHandlers();
    void BindFileHandlers();
    void LogFileLoaded(const std::string& path);
    void SetWholeFlashRange();
    // The program range by "programming by file size": cut to the loaded data, or the whole flash.
    void SetPrgRange();
    bool ReadObjFile(const std::string& fileName);
    bool ReadBinObjFile(const std::string& fileName);
    // A data-flash file in Intel HEX (hex) or S-record form.
    void ReadNVMTextFile(const std::string& path, bool hex);
    // Program range, checksums and views after data went into the images.
    void RefreshLoadedImage();
    // The offset of a binary file, asked before anything changes; false when the operator cancels.
    // Any other file needs none.
    bool ChooseBinLoadOfs(const std::string& fileName);
    // The data-flash boxes, tab and read item are shown exactly for a chip with a data-flash area.
    void ShowDataFlashItems();
    void ApplyWindowTexts(const TTextPick& pick);
    // The status bar's checksum panels back to their labels.
    void ShowStatusLabels(const TTextPick& pick);
    // The status bar as it is while no image is loaded: no file name, no checksums.
    void ShowNoImageInStatusBar();
    void CloseOpenPorts();
    TGauge* GaugeOf(int unit) const;
    void SetDataFlashBoxes(bool checked);
    void ShowAllDataCrc();
    // The image checksums computed last into the status bar; they are ready for the units.
    void ShowImgChkSums();
    // Both hex views cut back to their header row: no image is shown.
    void EmptyImgViews();
    void BindDevSearchHandlers();
    void OpenUnitPort(int unit, const std::string& portName);
    void ProbeOpenPorts();
    void RemovePortBoxItem(const std::string& portName);
    bool UnattendedDnldFailed(uint8_t missedCode) const;
    void EndUnattendedRun();
    // A device search; in command-line mode one that raises, or a connection file that names no
    // port for a unit in use, ends the run instead. False then.
    bool RunDevSearch();
    // Command-line mode, ports from the connection file: false, with a line for each unit in use
    // that the file gives no port or the port of an earlier unit, and the run failed with 0x51,
    // unless every one has a port of its own.
    bool CheckNamedPorts();
    void ProbeUnit(int unit);
    // Command-line mode: the unidentified listed ports, opened again where closed, once a second;
    // a port still awaiting the answer to its last probe is not probed again.
    void ReprobeUnidentified();
    // The unit's last probe is within its reply time.
    bool ProbeAwaited(int unit) const;
    // Counts the 50 ms ticks without progress of the search.
    bool SearchDeadlinePassed();
    void EndSearchAtDeadline();
    // What the run's roll call says, for the hand-over, the search's deadline and the run's end:
    // the programmers linked now, by unit of the last search whether its port is on the roll, is
    // linked and how it answered, and the code of the first programmer that misses its download.
    struct TRollCallResult {
        int LinkedCount = 0;
        bool OnRoll[MaxUnits] = {}, Linked[MaxUnits] = {};
        TRollMark Mark[MaxUnits] = {};
        uint8_t MissedCode = 0;
    };
    TRollCallResult CallTheRoll() const;
    // Command-line mode, detected ports: a port on the roll that the detection missed (another
    // program holds it, its unit restarts) is listed all the same, so the search goes on probing it.
    void KeepRollPortsListed();
    // Once per run, after a line for each unit whose operation the end of the program cuts off; in
    // command-line mode a failure goes to the information log, never into a box. False when the
    // log could not be written.
    bool WriteRunLog();
    void LogCutOffUnits();
    ICommPort* PortOf(int unit) const;

    // Operator commands and settings controls
    void BindOperatorCommands();
    bool ChipSelectedOrTell();
    bool DataLoadedOrTell();
    void ShowChipSettingsPage();
    void FocusButtonPanel();

    std::vector<std::string> args_;
    bool closed_ = false;
    // A file of the image was refused (format or checksum error): until a new open or project,
    // no load makes the image usable.
    bool imageRefused_ = false;
    // Unattended run: the command-line runner has run / how many downloads it started; the result
    // file has been written.
    bool cmdLineRan_ = false;
    int cmdLineDnlds_ = 0;
    bool runEnded_ = false;
    bool logWritten_ = false;
    int exitStatus_ = 0;
    std::vector<std::string> unwrittenFiles_;
    // The last search's ports came from the connection file (the operator named the units).
    bool portsNamed_ = false;
    // Command-line search: 50 ms ticks since the last probe and since the last progress, and the
    // unit count seen at the tick before.
    int probeTicks_ = 0;
    int idleTicks_ = 0;
    // Command-line search: the 50 ms ticks of its probe rounds, and the tick at which the reply
    // time of each unit's last probe is up.
    int probeClock_ = 0;
    int probeAwaitedUntil_[MaxUnits] = {};
    // Units that the last search gave a port.
    int searchedPorts_ = 0;
    uint8_t seenDevCount_ = 0;
};

extern TQuorinVyrPrg* QuorinVyrPrg;

// Whether a unit in use runs an operation or its firmware upgrade. A unit programming stand-alone
// after its download works from its own copy and is not busy.
bool GangBusy();
// The one guard of every command that changes what running units read (the images, the option
// bytes, the chip): while the gang is busy it tells the operator to wait and is true, and the
// command changes nothing.
bool RefusedWhileGangBusy();

// The parts whose option bytes the customer fixed (exact names): the editors show them read-only.
bool IsCustomerPart(const std::string& name);

// The image checksums of the program range and the option-byte editors' editability, computed
// into the shared state without a log line or a view.
void ComputeImgChkSum();

// The programmer firmware file ZQ100VYR.FWR of the program folder, its name found ignoring case;
// "" when there is none.
std::string FwrFilePath();

// The part of a path behind its last '\\', '/' or ':'.
std::string ExtractFileName(const std::string& path);
