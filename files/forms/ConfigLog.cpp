/*
 * A dialog whose controls hold the log settings for the run. The constructor builds the controls
 * and fills their captions and items once, so that settings read from the file can select items
 * before the first showing. The check box and the location group enable or disable the file-name
 * controls. OK insists on a file name in customer mode, and every close writes the controls back
 * to the settings file through Settings. ReadLogCfg applies the file's lines to the controls in
 * file order, and both log writers pass Settings and LogMemo on to the shared ::WriteLogFile.
 */
#include "ConfigLog.h"

#include "DefGlobals.h"
#include "LanguagSX.h"
#include "MessageBoxSink.h"
#include "NoCasePath.h"

// Stays null until the dialog is created; the free functions below do nothing for a null form.
TLogCfgForm* LogCfgForm = nullptr;

TLogCfgForm::TLogCfgForm(QWidget* owner) : TForm(owner, 420, 330) {
    SetCaption("Config Log File.");
    CheckBoxLog = new TCheckBox(Client());
    CheckBoxLog->SetBounds(16, 12, 380, 22);
    CheckBoxLog->SetChecked(true);
    RadioGrpCreat = new TRadioGroup(Client());
    RadioGrpCreat->SetBounds(16, 40, 388, 72);
    RadioGrpMod = new TRadioGroup(Client());
    RadioGrpMod->SetBounds(16, 120, 388, 96);
    RadioGrpMod->SetEnabled(false);
    LabelLFN = new TLabel(Client(), 16, 228);
    EditLogName = new TEdit(Client());
    EditLogName->SetBounds(16, 248, 300, 24);
    EditLogName->SetText("KezVyr2021.log");
    EditLogName->SetEnabled(false);
    SpeedButtonOP = new TSpeedButton(Client());
    SpeedButtonOP->SetBounds(324, 248, 80, 24);
    SpeedButtonOP->SetEnabled(false);
    OK = new TBitBtn(Client(), "OK");
    OK->SetBounds(314, 290, 90, 28);
    OK->setDefault(true);
    OpenDialogLog.Filter = "All Log Files(*.Log,*.Txt)|*.log;*.Txt";
    OpenDialogLog.DefaultExt = "*.log";
    // The items exist from the start: the settings file is read before the dialog is first shown.
    FormShow();
    // Defaults are the system location and the create-new mode; the file-name controls start
    // disabled to match.
    RadioGrpCreat->SetItemIndex(0);
    RadioGrpMod->SetItemIndex(0);

    // Each showing re-runs FormShow, so the captions and items follow whatever language has been
    // chosen since.
    OnShow = [this] { FormShow(); };
    CheckBoxLog->OnClick = [this] { CheckBoxLogClick(); };
    RadioGrpCreat->OnClick = [this] { RadioGrpCreatClick(); };
    SpeedButtonOP->OnClick = [this] { SpeedButtonOPClick(); };
    OK->OnClick = [this] { OKClick(); };
}

namespace {

void SetItems(TRadioGroup& group, std::initializer_list<std::pair<const char*, const char*>> items) {
    // The selected index is saved and put back after the rebuild, so a language switch keeps the
    // operator's choice.
    const int index = group.ItemIndex();
    group.ClearItems();
    for (const auto& [english, chinese] : items)
        group.AddItem(SelLangStr(english, chinese));
    group.SetItemIndex(index);
}

} // namespace

void TLogCfgForm::FormShow() {
    CheckBoxLog->SetCaption(SelLangStr("Generate Log File ", "生成Log文件"));
    RadioGrpCreat->SetCaption(SelLangStr("Log File Location", "Log文件生成方式"));
    SetItems(*RadioGrpCreat, {{"System Auto-Create Log File", "系统自动生成Log文件"},
                              {"Customer Defined Log File", "客户指定Log文件"}});
    RadioGrpMod->SetCaption(SelLangStr("Customer Log File Config", "客户Log文件配置"));
    SetItems(*RadioGrpMod, {{"Creat new File", "生成新的文件"},
                            {"OverWrite Old File", "覆盖原文件"},
                            {"Append to Old File", "追加到原文件尾部"}});
    LabelLFN->SetCaption(SelLangStr("Specific Log FileName:   ", "指定Log文件名：   "));
    SpeedButtonOP->SetCaption(SelLangStr("Open", "浏览"));
}

void TLogCfgForm::CheckBoxLogClick() {
    // Turning logging on enables all four controls whatever location is chosen; turning it off
    // disables them.
    const bool on = CheckBoxLog->Checked();
    RadioGrpCreat->SetEnabled(on);
    RadioGrpMod->SetEnabled(on);
    SpeedButtonOP->SetEnabled(on);
    EditLogName->SetEnabled(on);
}

void TLogCfgForm::RadioGrpCreatClick() {
    const bool customer = RadioGrpCreat->ItemIndex() == 1;
    RadioGrpMod->SetEnabled(customer);
    SpeedButtonOP->SetEnabled(customer);
    EditLogName->SetEnabled(customer);
    // Every change of location resets the file mode to create new.
    RadioGrpMod->SetItemIndex(0);
}

void TLogCfgForm::SpeedButtonOPClick() {
    if (OpenDialogLog.Execute()) EditLogName->SetText(OpenDialogLog.FileName);
}

void TLogCfgForm::OKClick() {
    // System mode needs no name, and a customer name is checked only for being non-empty.
    if (RadioGrpCreat->ItemIndex() == 1 && EditLogName->Text().empty()) {
        MessageDlg(SelLangStr("Please input valid Log file name!", "请输入有效的Log文件名称！"), mtWarning,
                   mbOK);
        EditLogName->setFocus();
        return;
    }
    SetModalResult(mrOk);
}

void TLogCfgForm::FormClose() {
    WriteLogCfgFile(LogCfgFilePath(), Settings());
}

void TLogCfgForm::done(int result) {
    // The settings file is written before the base class dismisses the dialog, whatever the
    // result.
    RunHandler([this] { FormClose(); });
    TForm::done(result);
}

TLogCfg TLogCfgForm::Settings() const {
    TLogCfg cfg;
    cfg.LogOn = CheckBoxLog->Checked();
    // Only index 1 counts as customer mode; any other index, including no selection, is stored as
    // system mode 0.
    cfg.Mode = RadioGrpCreat->ItemIndex() == 1 ? 1 : 0;
    cfg.FileMode = RadioGrpMod->ItemIndex();
    cfg.FileName = EditLogName->Text();
    return cfg;
}

void TLogCfgForm::ApplyLine(const TLogCfgLine& line) {
    switch (line.Kind) {
    case TLogCfgLine::lkLogOn:
        CheckBoxLog->SetChecked(line.Value != 0);
        break;
    case TLogCfgLine::lkMode:
        RadioGrpCreat->SetItemIndex(line.Value);
        // The click handler resets the file mode to 0, so a file-mode line keeps its value only
        // when it comes after the mode line.
        RadioGrpCreatClick();
        break;
    case TLogCfgLine::lkFileMode:
        RadioGrpMod->SetItemIndex(line.Value);
        break;
    case TLogCfgLine::lkFileName:
        EditLogName->SetText(line.Text);
        break;
    }
}

uint8_t GetLogMode(const TLogCfgForm& Form) {
    // The index follows the item order: 0 create new, 1 overwrite, 2 append.
    return static_cast<uint8_t>(Form.RadioGrpMod->ItemIndex());
}

std::string GetLogFileName(const TLogCfgForm& Form) {
    return Form.EditLogName->Text();
}

std::string LogCfgFilePath() {
    const std::string path = AppDir + LogCfgFileName;
    const std::string found = platform::FindNoCaseFile(path);
    // Without a case-insensitive match the exact path is used, so the file is written there.
    return found.empty() ? path : found;
}

void ReadLogCfg(TLogCfgForm* Form) {
    std::string text;
    if (!Form || !ReadLogCfgText(LogCfgFilePath(), text)) return;
    for (const TLogCfgLine& line : ParseLogCfgLines(text))
        Form->ApplyLine(line);
}

void WriteLogFile(TLogCfgForm* Form) {
    // The box is made before the checks; nothing is written for a null form or when there is no
    // LogMemo.
    TMessageBoxSink box;
    if (!Form || !LogMemo) return;
    ::WriteLogFile(Form->Settings(), AppDir, *LogMemo, &box, false);
}

void WriteUnattendedLogFile(TLogCfgForm* Form, IMessageSink& box) {
    // Messages go to the caller's box, and the final true marks the run as unattended, unlike the
    // false passed by WriteLogFile.
    if (!Form || !LogMemo) return;
    ::WriteLogFile(Form->Settings(), AppDir, *LogMemo, &box, true);
}
