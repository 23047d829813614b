#pragma once
// The log settings dialog. Its controls hold the log settings for the whole run: read from the
// settings file at start-up, written back whenever the dialog closes, consulted at exit.
#include <cstdint>
#include <string>

#include "Buttons.h"
#include "ChoiceControls.h"
#include "ConfigLogFile.h"
#include "Form.h"
#include "TextControls.h"

class TLogCfgForm : public TForm {
  public:
    explicit TLogCfgForm(QWidget* owner);

    TCheckBox* CheckBoxLog;
    TRadioGroup* RadioGrpCreat;
    TRadioGroup* RadioGrpMod;
    TLabel* LabelLFN;
    TEdit* EditLogName;
    TSpeedButton* SpeedButtonOP;
    TBitBtn* OK;
    TFileDialog OpenDialogLog{TFileDialogKind::fdOpen};

    void FormShow();
    void CheckBoxLogClick();
    void RadioGrpCreatClick();
    void SpeedButtonOPClick();
    // Closes the dialog unless customer mode lacks a file name.
    void OKClick();
    // Writes the settings file; runs on every close.
    void FormClose();

    TLogCfg Settings() const;
    // Sets the control that the line names, running its click handler as a click would.
    void ApplyLine(const TLogCfgLine& line);

  protected:
    void done(int result) override;
};

extern TLogCfgForm* LogCfgForm;

uint8_t GetLogMode(const TLogCfgForm& Form);
std::string GetLogFileName(const TLogCfgForm& Form);

// The settings file of the program folder: AppDir + KezLogX.cfg, or the file whose name matches it
// ignoring case when there is one. The dialog writes its settings back to the same file.
std::string LogCfgFilePath();
// The settings file into the dialog's controls; a missing or unreadable file leaves them.
void ReadLogCfg(TLogCfgForm* Form);
// The run log from LogMemo by the dialog's settings. A failure of the system mode is told in a
// message box (the unattended one: to box); one of the customer mode raises EInOutError. An
// unattended run's system-mode log is written however few lines it holds.
void WriteLogFile(TLogCfgForm* Form);
void WriteUnattendedLogFile(TLogCfgForm* Form, IMessageSink& box);
