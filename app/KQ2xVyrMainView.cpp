// The main window's definition: its controls with their positions, design values and texts, and
// the window-text table of both languages.
#include <QFont>

#include "DefGlobals.h"
#include "KQ2xVyrMain.h"

namespace {

using TSetText = std::function<void(const std::string&)>;

// Each of these three builders returns a setter that holds the control pointer by value.
// ApplyWindowTexts builds its tables anew on every call, so each setter reaches the control that
// exists at that moment and lives only for that call.
template <class C> TSetText CaptionOf(C* control) {
    return [control](const std::string& s) { control->SetCaption(s); };
}
template <class C> TSetText TextOf(C* control) {
    return [control](const std::string& s) { control->SetText(s); };
}
template <class C> TSetText HintOf(C* control) {
    return [control](const std::string& s) { control->SetHint(s); };
}
// The prompt replaces the box's text only while no chip is selected: the part name stays, and with
// it the loaded image, which a change of the box's text would discard.
TSetText ChipPromptOf(TEdit* box) {
    return [box](const std::string& s) {
        // ChipSelected is read when the row runs, not when the setter is built, so every language
        // switch checks it again.
        if (ChipSelected == 0) box->SetText(s);
    };
}

// A row does not know the current language: ApplyWindowTexts passes english and chinese to pick
// and hands the result to set.
struct TTextRow {
    TSetText set;
    const char* english;
    const char* chinese;
};

// Returning the same typed pointer lets construction, placement and assignment to a member happen
// in one expression. SetBounds takes left, top, width, height in that order.
template <class C> C* Placed(C* control, int left, int top, int width, int height) {
    control->SetBounds(left, top, width, height);
    return control;
}

TSpeedButton* SpeedButton(QWidget* parent, int left) {
    // Every speed button sits at top 3 and is 42 high, so it ends at 45 inside the 48-high button
    // panel.
    return Placed(new TSpeedButton(parent), left, 3, 80, 42);
}

// The caption defaults to empty because most check boxes get their caption later from
// ApplyWindowTexts.
TCheckBox* CheckBox(QWidget* parent, int left, int top, int width, bool checked,
                    const std::string& caption = {}) {
    auto* box = Placed(new TCheckBox(parent, caption), left, top, width, 20);
    box->SetChecked(checked);
    return box;
}

TEdit* Edit(QWidget* parent, int left, int top, int width, int maxLength, const std::string& text) {
    auto* edit = Placed(new TEdit(parent), left, top, width, 22);
    edit->SetMaxLength(maxLength);
    edit->SetText(text);
    return edit;
}

TSpinEdit* SpinEdit(QWidget* parent, int left, int top, int min, int max, int step, int value) {
    return Placed(new TSpinEdit(parent, min, max, step, value), left, top, 90, 22);
}

// Items are added in list order, so itemIndex counts from 0 in that order: RadioGpVolt's 1 selects
// "5.0V".
TRadioGroup* RadioGroup(QWidget* parent, int left, int top, int width, int height,
                        std::initializer_list<const char*> items, int itemIndex) {
    auto* group = Placed(new TRadioGroup(parent), left, top, width, height);
    for (const char* item : items)
        group->AddItem(item);
    group->SetItemIndex(itemIndex);
    return group;
}

TStringGrid* HexGrid(QWidget* parent) {
    // The main-flash and EEP grids share this layout and are 12 pixels narrower than the client
    // area.
    auto* grid = Placed(new TStringGrid(parent, 18, 1), 0, 0, TQuorinVyrPrg::kClientWidth - 12, 470);
    grid->SetDefaultColWidth(28);
    grid->SetDefaultRowHeight(20);
    grid->SetFixed(1, 1);
    return grid;
}

} // namespace

void TQuorinVyrPrg::CreateButtonPanel() {
    PanelBtns = Placed(new TPanel(Client()), 0, 0, kClientWidth, 48);
    // The array holds the addresses of the member pointers, so the loop assigns the members
    // themselves. The i-th button (from 0) lands at 4 + 84·i, so the tenth, SpdBtnLdPrj, starts at
    // 760.
    TSpeedButton** row[] = {&SpdBtnOpen,  &SpdBtnLoadMore, &SpdBtnDownLoad, &AutoSpdBtn,   &SpdBtnBlankChk,
                            &SpdBtnErase, &SpdBtnProg,     &SpdBtnVerify,   &SpdBtnWrtOPB, &SpdBtnLdPrj};
    int left = 4;
    for (TSpeedButton** button : row) {
        *button = SpeedButton(PanelBtns, left);
        left += 84;
    }
    // Hiding the button keeps its slot in the row, so the other buttons do not shift.
    SpdBtnLdPrj->SetVisible(false);
    // The exit button is anchored to the right edge, not to the row: it starts at kClientWidth -
    // 86 and, being 80 wide, ends 6 pixels from the edge.
    SpdBtnExit = SpeedButton(PanelBtns, kClientWidth - 86);
    // The hint table in ApplyWindowTexts has no row for SpdBtnExit, so this English hint stays in
    // both languages.
    SpdBtnExit->SetHint("Exit Application");
}

void TQuorinVyrPrg::CreateViews() {
    // The page control starts at 48, right below the 48-high button panel.
    ViewPageCtrl = Placed(new TPageControl(Client()), 0, 48, kClientWidth, 529);
    ChipSett = ViewPageCtrl->AddSheet("Chip Setting");
    TabSheetFlash = ViewPageCtrl->AddSheet("Main Flash");
    TabSheetEEP = ViewPageCtrl->AddSheet("EEP Data");
    // Only the tab is hidden. Its grid is still created below, and CreateMenus attaches the OTP
    // popup to it.
    TabSheetEEP->SetTabVisible(false);
    HexViewer = HexGrid(TabSheetFlash);
    EEPDataView = HexGrid(TabSheetEEP);
    // CreateMenus dereferences InfoMemo and EEPDataView, and ApplyWindowTexts dereferences nearly
    // every control. Both must therefore run after this method.
    CreateChipSettings(ChipSett);
    CreateJobSettings(ChipSett);
    CreateLogAndGauges(ChipSett);
    // Panels 0 and 1 receive the checksum labels from ShowStatusLabels.
    StatusBar1 = new TStatusBar(Client(), {300, 300, 0});
}

void TQuorinVyrPrg::CreateChipSettings(QWidget* sheet) {
    // The group spans 4 to 352 horizontally, leaving room for the log column that starts at 360.
    GroupBoxChip = Placed(new TGroupBox(sheet), 4, 2, 348, 190);
    LabelMcu = new TLabel(GroupBoxChip, 8, 24);
    // The read-only name box takes its prompt later, through ChipPromptOf.
    MCUNameEdit = Edit(GroupBoxChip, 84, 20, 170, 16, {});
    MCUNameEdit->SetReadOnly(true);
    DevButton = Placed(new TBitBtn(GroupBoxChip, "..."), 260, 19, 80, 24);
    ButtonCfg = Placed(new TSpeedButton(GroupBoxChip), 8, 50, 160, 26);
    ButtonCfgSN = Placed(new TSpeedButton(GroupBoxChip), 180, 50, 160, 26);
    ChkBoxChip = CheckBox(GroupBoxChip, 8, 82, 330, true);
    ChkBoxPrgDF = CheckBox(GroupBoxChip, 8, 104, 160, false, "烧写Data Flash区");
    ChkBoxErsDF = CheckBox(GroupBoxChip, 180, 104, 160, false, "擦除Data Flash区");
    // Although hidden, both data-flash boxes stay live: CollectCtrlCfg checks them when the
    // serial-number address lies in data flash and reads them into PrgCfgFlags and EepPrgEn.
    ChkBoxPrgDF->SetVisible(false);
    ChkBoxErsDF->SetVisible(false);
    // CollectCtrlCfg clears flag bits 0x03 for index 0 and sets bit 0x01 otherwise, so the default
    // 5.0V sets it.
    RadioGpVolt = RadioGroup(GroupBoxChip, 8, 124, 160, 62, {"3.3V", "5.0V"}, 1);
    // ApplyWindowTexts sets only the captions of these two groups, so their items stay English in
    // both languages.
    RadioGroupSPDF = RadioGroup(GroupBoxChip, 180, 124, 160, 62, {"Slow SWCLK", "Fast SWCLK"}, 0);

    // The group starts at 194, just below the chip group, which ends at 2 + 190 = 192.
    GroupBoxCom = Placed(new TGroupBox(sheet), 4, 194, 348, 54);
    LabelSDEV = new TLabel(GroupBoxCom, 8, 24);
    // The port box is as wide as its longest prompt, "No available COM port".
    ComboBoxCOM = Placed(new TComboBox(GroupBoxCom, true), 82, 19, 144, 24);
    BitBtnFindDev = Placed(new TBitBtn(GroupBoxCom), 230, 17, 112, 28);
}

void TQuorinVyrPrg::CreateJobSettings(QWidget* sheet) {
    // This group starts at 250, below the communication group, which ends at 194 + 54 = 248.
    GroupBoxCfg = Placed(new TGroupBox(sheet), 4, 250, 348, 246);
    PageControlSet = Placed(new TPageControl(GroupBoxCfg), 6, 18, 336, 224);
    // The three sheets are created without captions; ApplyWindowTexts gives them their tab texts.
    TabSheetSN = PageControlSet->AddSheet({});
    TabSheet2 = PageControlSet->AddSheet({});
    TabSheetSG = PageControlSet->AddSheet({});

    CheckBoxSN = CheckBox(TabSheetSN, 8, 6, 150, false);
    ChkBoxSNDP = CheckBox(TabSheetSN, 166, 6, 160, false);
    LabelSNC = new TLabel(TabSheetSN, 8, 36);
    // Ten characters hold "0x" plus 8 hex digits, or the longest decimal 32-bit value, 4294967295,
    // which ChkBoxSNDPClick writes when decimal display is on.
    SNEdit1 = Edit(TabSheetSN, 130, 32, 120, 10, "0x00000000");
    LabelSnGain = new TLabel(TabSheetSN, 8, 64);
    // CollectCtrlCfg keeps only 16 bits of this value as SnStep.
    GainEdit = Edit(TabSheetSN, 130, 60, 60, 4, "0x01");
    LabelSNAddr = new TLabel(TabSheetSN, 8, 92);
    AddrEdit = Edit(TabSheetSN, 130, 88, 120, 10, "0x0000FFF0");
    // Because this box starts checked, CollectCtrlCfg sets SnBigEndian to 1 and SnCfgFlags bit
    // 0x20 until the operator clears it.
    SNOrderChk = CheckBox(TabSheetSN, 8, 118, 220, true, "大端模式(Big Endian)");
    ChkBoxPCSN = CheckBox(TabSheetSN, 8, 142, 220, false);
    // This is the same list of five controls that CheckBoxSNClick enables and disables, so the two
    // lists must be kept in step.
    for (QWidget* control :
         std::initializer_list<QWidget*>{SNEdit1, GainEdit, AddrEdit, SNOrderChk, ChkBoxPCSN})
        control->setEnabled(false);

    CheckBoxCtrl = CheckBox(TabSheet2, 8, 6, 220, false);
    LabelMaxNum = new TLabel(TabSheet2, 8, 36);
    // Disabled until CheckBoxCtrlClick enables it. If the value is still 0 at collection time,
    // CollectCtrlCfg unchecks CheckBoxCtrl.
    SpinEditNum = SpinEdit(TabSheet2, 180, 32, 0, 999999999, 100, 0);
    SpinEditNum->SetEnabled(false);
    ChkBoxAuto = CheckBox(TabSheet2, 8, 62, 220, true);
    LabelTimIn = new TLabel(TabSheet2, 8, 92);
    // CollectCtrlCfg divides these by 30 into a byte: the default 510 gives 17, 1500 gives 50, and
    // SpinEditOut's 2000 gives 66.
    SpinEditIn = SpinEdit(TabSheet2, 180, 88, 300, 1500, 30, 510);
    LabelTimOut = new TLabel(TabSheet2, 8, 120);
    SpinEditOut = SpinEdit(TabSheet2, 180, 116, 300, 2000, 30, 510);
    ChkBoxBlkEr = CheckBox(TabSheet2, 8, 146, 220, false);

    CheckBoxRun = CheckBox(TabSheetSG, 8, 4, 310, false);
    ChkBoxVDD = CheckBox(TabSheetSG, 8, 26, 310, true);
    ChkBoxRunSHT = CheckBox(TabSheetSG, 8, 48, 130, false, "Run then Shut");
    // RtmTime is this value divided by 10, so the default 500 gives 50.
    SpinEditRTM = SpinEdit(TabSheetSG, 180, 46, 100, 2000, 10, 500);
    LabelPowUp = new TLabel(TabSheetSG, 8, 78);
    SpinEditVddTim = SpinEdit(TabSheetSG, 180, 74, 100, 2000, 10, 100);
    LabelPowDW = new TLabel(TabSheetSG, 8, 104);
    // Divided by 10 with truncation, any value from 10 to 19 gives 1, and 1000 gives 100.
    SpinEditPwDnTim = SpinEdit(TabSheetSG, 180, 100, 10, 1000, 1, 100);
    // The reset items come only from ApplyWindowTexts. CollectCtrlCfg writes the chosen index into
    // the low two bits of RunCfgFlags.
    RadioGrpRST = Placed(new TRadioGroup(TabSheetSG, {}, 2), 8, 126, 316, 64);
}

void TQuorinVyrPrg::CreateLogAndGauges(QWidget* sheet) {
    InfoPanel = Placed(new TPanel(sheet, "Device = ??????"), 360, 4, 545, 29);
    InfoPanel->setStyleSheet("color: red; font-weight: bold;");
    InfoMemo = Placed(new TMemo(sheet), 360, 35, 545, 254);
    QFont font;
    // The families are tried in list order, so a system without the first falls back to the next.
    font.setFamilies({"宋体", "SimSun", "WenQuanYi Micro Hei"});
    font.setPixelSize(12);
    InfoMemo->setFont(font);
    InfoMemo->setStyleSheet("QPlainTextEdit { color: blue; background: palette(button); }");
    TGauge** gauges[] = {&Gauge1, &Gauge2, &Gauge3, &Gauge4, &Gauge5,
                         &Gauge6, &Gauge7, &Gauge8, &Gauge9, &Gauge10};
    // Each gauge sits 20 pixels below the previous one, so the tenth starts at 286 + 9·20 = 466
    // and ends at 484.
    int top = 286;
    for (TGauge** gauge : gauges) {
        *gauge = Placed(new TGauge(sheet), 359, top, 549, 18);
        (*gauge)->SetEnabled(false);
        top += 20;
    }
}

void TQuorinVyrPrg::CreateMenus() {
    MainMenu1 = new TMainMenu(this);
    SetMenu(MainMenu1);
    // The text after each ampersand becomes the accelerator. The second argument is the shortcut
    // key text.
    File1 = MainMenu1->AddMenu("&File");
    Execute1 = File1->Add("&Load Object File", "F3");
    LoadNVMData1 = File1->Add("Load Data Flash File");
    LoadNVMData1->SetVisible(false);
    LoadFromProjectFile1 = File1->Add("Load From Project File", "Ctrl+F3");
    File1->AddSeparator();
    SavetoProjectFile1 = File1->Add("Save to Project File", "Ctrl+F2");
    SaveFile1 = File1->Add("&Save Main Flash to File", "F2");
    SaveNVMDatatoFile1 = File1->Add("Save Data Flah to File");
    SaveNVMDatatoFile1->SetVisible(false);
    SavetoHEXFileWithCFG1 = File1->Add("Save to HEX File With CFG");
    File1->AddSeparator();
    Exit1 = File1->Add("E&xit", "Ctrl+X");

    Command1 = MainMenu1->AddMenu("&Command");
    AutoProgram1 = Command1->Add("&Auto Program", "F5");
    Download1 = Command1->Add("&Download", "F4");
    Command1->AddSeparator();
    BlankCheck1 = Command1->Add("&Blank Check", "F7");
    EraseChip1 = Command1->Add("&Erase Chip", "F8");
    Programming1 = Command1->Add("&Programming", "F9");
    VeriufyDownload1 = Command1->Add("&Verification", "F10");
    WriteNVMData1 = Command1->Add("Write NVM/Config Data");
    WriteNVMData1->SetVisible(false);
    Command1->AddSeparator();
    ReadChipMemory1 = Command1->Add("Read Chip Code Flash", "F12");
    ReadChipDataFlash1 = Command1->Add("Read Chip Data Flash");
    ReadChipDataFlash1->SetVisible(false);
    ReadNVmData1 = Command1->Add("Read NVM/Config Data");
    ReadMG32xxChipID1 = Command1->Add("&Read Chip ID", "Ctrl+I");
    ReadMG32xxChipID1->SetVisible(false);
    ShowOptionByte1 = Command1->Add("Show Option Byte");
    Command1->AddSeparator();
    DoFirmwareUpgrade1 = Command1->Add("Do Firmware Upgrade");

    // These items, and the language menu below, start empty. Their captions come from the second
    // table in ApplyWindowTexts.
    N4 = MainMenu1->AddMenu({});
    StartOfflineProgrm1 = N4->Add({});
    N10 = N4->Add({});
    N4->AddSeparator();
    N6 = N4->Add({});
    ReadAddress1 = N4->Add({});

    Language1 = MainMenu1->AddMenu({});
    Chinese1 = Language1->Add({});
    English1 = Language1->Add({});
    // The check marks start on Chinese. Nothing here switches language; that is left to
    // ApplyWindowTexts and its pick.
    Chinese1->SetChecked(true);
    English1->SetChecked(false);

    Help1 = MainMenu1->AddMenu("&Help");
    About1 = Help1->Add("&About", "F1");

    PopupMenu2 = new TPopupMenu(this);
    ClearInformation1 = PopupMenu2->Add("Clear Information");
    CopytoCli1 = PopupMenu2->Add("Copy Information");
    // The memo and the EEP grid must already exist, which is why CreateViews has to run first.
    InfoMemo->SetPopupMenu(PopupMenu2);
    PopupMenuOTP = new TPopupMenu(this);
    LoadFileOTP = PopupMenuOTP->Add("Load File");
    SavetoFile1 = PopupMenuOTP->Add("Save to File");
    EEPDataView->SetPopupMenu(PopupMenuOTP);
}

void TQuorinVyrPrg::CreateDialogs() {
    // Filters are "description|pattern" pairs separated by bars. Several patterns in one pair are
    // joined by semicolons.
    OpenDialog1.Filter =
        "All Files (*.*)|*.*|All Binary Files (*.Bin)|*.Bin|All Intel Hex Files (*.Hex)|*.Hex|"
        "All Motorola Hex Files(*.S19)|*.S19|"
        "All Hex/Binary Files (*.Hex,*.S1*,*.Bin)|*.Hex;*.S1*;*.Bin";
    // Of the five pairs above, the combined Hex/Binary entry is the fifth.
    OpenDialog1.FilterIndex = 5;
    OpenDialog1.DefaultExt = "*.BIN";
    SaveDialog1.Filter = "All Binary Files(*.BIN)|*.BIN|Intel Hex Files(*.HEX)|*.HEX|"
                         "Motorola S-record Files(*.mot)|*.S19";
    OpenDialogPrj.Filter = "Quorinxx Project Files(*.pzq)|*.pzq";
    OpenDialogPrj.Title = "Open Quorin200xx Project File";
    OpenDialogPrj.DefaultExt = "*.PZQ";
    SaveDialogPrj.Filter = "Quorinxx Project File(*.pzq)|*.pzq";
    SaveDialogPrj.Title = "Save to Quorin200xx Project File";
    SaveDialogPrj.DefaultExt = "*.PZQ";
}

void TQuorinVyrPrg::ShowStatusLabels(const TTextPick& pick) {
    StatusBar1->SetPanelText(0, pick("File CheckSum: ", "文件校验和："));
    StatusBar1->SetPanelText(1, pick("Chip CheckSum: ", "芯片校验和："));
}

void TQuorinVyrPrg::ApplyWindowTexts(const TTextPick& pick) {
    // Each control appears in only one row, so the order of the rows does not change the result.
    const TTextRow texts[] = {
        {CaptionOf(SpdBtnExit), "&Exit", "退出"},
        {CaptionOf(SpdBtnOpen), "&Load", "加载数据"},
        {CaptionOf(SpdBtnLoadMore), "Load &More", "加载更多"},
        {CaptionOf(SpdBtnLdPrj), "Open &Project", "打开工程"},
        {CaptionOf(SpdBtnDownLoad), "&Download", "下载到烧写器"},
        {CaptionOf(AutoSpdBtn), "&AutoProg", "自动烧写"},
        {CaptionOf(SpdBtnBlankChk), "&Blank", "芯片查空"},
        {CaptionOf(SpdBtnErase), "&Erase", "芯片擦除"},
        {CaptionOf(SpdBtnProg), "&Prog.", "芯片编程"},
        {CaptionOf(SpdBtnVerify), "&Verify", "芯片校验"},
        {CaptionOf(SpdBtnWrtOPB), "&Wrt.Cfg.", "写NVM Data"},
        {CaptionOf(BitBtnFindDev), "&Search/Connect DEV", "查找并连接设备"},
        {CaptionOf(ButtonCfg), "Config Set", "芯片配置设置"},
        {CaptionOf(ButtonCfgSN), "Fill Fixed Data", "设置固定始数据"},
        {CaptionOf(GroupBoxChip), "Chip Set", "芯片设置"},
        {CaptionOf(GroupBoxCfg), "Program Config", "烧写功能配置"},
        {CaptionOf(GroupBoxCom), "Communication", "通讯配置"},
        {CaptionOf(RadioGrpRST), "Set Reset", "复位信号设置"},
        {CaptionOf(LabelMcu), "MCU Type: ", "MCU 型号："},
        {CaptionOf(LabelSDEV), "Select Device: ", "选择设备："},
        {CaptionOf(LabelMaxNum), "Max. Numb: ", "最大烧写数量："},
        {CaptionOf(LabelTimIn), "Chip In Stable Time(ms):", "芯片放入稳定时间(ms)： "},
        {CaptionOf(LabelTimOut), "Chip Out Stable Time(ms):", "芯片拿开稳定时间(ms)： "},
        {CaptionOf(LabelSNC), "S/N Initial:", "序列号初值："},
        {CaptionOf(LabelSnGain), "S/N Gain: ", "序列号增量："},
        {CaptionOf(LabelSNAddr), "S/N Address:", "序列号地址："},
        {CaptionOf(LabelPowUp), "Pow On Time(ms): ", "上电稳定时间(ms)：  "},
        {CaptionOf(LabelPowDW), "Pow Down Time(ms): ", "掉电稳定时间(ms)：   "},
        {ChipPromptOf(MCUNameEdit), "Please select Chip....", "请选择目标MCU的型号..."},
        {TextOf(ComboBoxCOM), "Select Device......", "请选择通讯口......"},
        {CaptionOf(RadioGpVolt), "Voltage", "接口电平"},
        {CaptionOf(RadioGroupSPDF), "Speed", "编程速度"},
        {CaptionOf(TabSheet2), "Number/Detect", "数量设置和芯片检测"},
        {CaptionOf(TabSheetSN), "S/N Set", "序列号设置"},
        {CaptionOf(TabSheetSG), "Control Set", "信号输出控制"},
        {CaptionOf(CheckBoxRun), "Run Chip after programmed", "编程完成后启动芯片"},
        {CaptionOf(ChkBoxSNDP), "S/N Decimal Display", "序列号十进制显示"},
        {CaptionOf(CheckBoxSN), "Enable S/N", "添加序列号功能"},
        {CaptionOf(ChkBoxPCSN), "Enable Online SN", "允许联机序列号"},
        {CaptionOf(ChkBoxBlkEr), "Anti. Piggyback", "非空报错退出"},
        {CaptionOf(ChkBoxAuto), "Enab. Auto-Start", "自动芯片检测"},
        {CaptionOf(CheckBoxCtrl), "Enable Number Limit", "限制烧写总数"},
        {CaptionOf(ChkBoxVDD), "Shut VOUT after programmed", "编程完成后关闭电源输出"},
        {CaptionOf(ChkBoxChip), "Use File Size(Unchecked:Chip Size)", "按文件大小烧写（不勾整片）"},
    };
    for (const TTextRow& row : texts)
        row.set(pick(row.english, row.chinese));

    // The operator's reset-signal choice survives the new items; the first item when there was none.
    const int reset = RadioGrpRST->ItemIndex();
    // Each language has the same three items, so any saved index from 0 to 2 stays valid. For
    // example, 2 ("Reset and Shut") is still 2 after a switch.
    RadioGrpRST->ClearItems();
    RadioGrpRST->AddItem(pick("Output Low", "输出常低电平"));
    RadioGrpRST->AddItem(pick("Shut Reset (HiZ)", "关闭输出(高阻)"));
    RadioGrpRST->AddItem(pick("Reset and Shut", "输出复位后关闭"));
    RadioGrpRST->SetItemIndex(reset >= 0 ? reset : 0);

    // Panels 0 and 1 are rewritten with the picked label text only.
    ShowStatusLabels(pick);

    // This second table covers the hints and the menu items that CreateMenus created without
    // captions.
    const TTextRow hintsAndMenus[] = {
        {HintOf(SpdBtnOpen), "Load Object File", "加载程序文件"},
        {HintOf(SpdBtnLdPrj), "Load Project File", "加载工程文件"},
        {HintOf(SpdBtnDownLoad), "Download target program to programmer FLASH",
         "下载目标程序到编程器的FLASH中"},
        {HintOf(AutoSpdBtn), "Program, Verify and Write Option Bytes", "编程、校验并写入Option Bytes"},
        {HintOf(SpdBtnBlankChk), "Target MCU Flash Blank Check", "目标MCU Flash查空"},
        {HintOf(SpdBtnErase), "Online Erase Target MCU Flash", "在线擦除目标MCU Flash"},
        {HintOf(SpdBtnProg), "Write target code to MCU Flash", "将目标代码写入到MCU的Flash中"},
        {HintOf(SpdBtnVerify), "Program Data Verification", "编程数据的校验"},
        {HintOf(SpdBtnWrtOPB), "Option Bytes Write", "Option Bytes的写入"},
        {HintOf(CheckBoxSN), "Serial Number only stored in Flash area!", "序列号只存储于Flash区域！"},
        {CaptionOf(Language1), "&Language", "语言(&L)"},
        {CaptionOf(Chinese1), "&Chinese", "中文(&C)"},
        {CaptionOf(English1), "&English", "English(&E)"},
        {CaptionOf(N4), "&Other Commands", "其他命令(&Z)"},
        {CaptionOf(StartOfflineProgrm1), "Reset Programmer", "复位烧写器"},
        {CaptionOf(N10), "Start Offline Programming", "启动烧写"},
        {CaptionOf(N6), "Firmware Upgrade", "固件升级"},
        {CaptionOf(ReadAddress1), "Read Specified Address(&Z)", "读指定地址(&Z)"},
    };
    // Runs after the radio items and status labels, but it touches different controls, so that
    // order has no effect on the result.
    for (const TTextRow& row : hintsAndMenus)
        row.set(pick(row.english, row.chinese));
}
