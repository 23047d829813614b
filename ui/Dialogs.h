#pragma once
// Message boxes and file dialogs. All of them go through one answerer: the default one shows real
// Qt dialogs; tests install their own so that no person has to answer.
#include <cstdint>
#include <string>

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

// Button set of a message box (a combination of the flags).
using TMsgDlgButtons = uint32_t;
constexpr TMsgDlgButtons mbYes = 1, mbNo = 2, mbOK = 4, mbCancel = 8, mbAbort = 16;

// Results of modal dialogs and message boxes.
using TModalResult = int;
constexpr TModalResult mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrYes = 6, mrNo = 7;

enum class TFileDialogKind { fdOpen, fdSave };

// A file open or save dialog as the window definitions hold it.
class TFileDialog {
  public:
    explicit TFileDialog(TFileDialogKind kind) : Kind(kind) {}
    TFileDialogKind Kind;
    std::string Title;
    // "Description|pattern;pattern|Description|pattern..."
    std::string Filter;
    // 1-based; set to the filter the operator chose when Execute returns true.
    int FilterIndex = 1;
    std::string DefaultExt;
    // The chosen file (full path) when Execute returns true. A save dialog's name typed without an
    // extension gets DefaultExt, else the chosen filter's when that is one "*.EXT" pattern.
    std::string FileName;
    // Runs the dialog modally; false when it was cancelled.
    bool Execute();
};

class IDialogAnswerer {
  public:
    virtual ~IDialogAnswerer() = default;
    virtual TModalResult MessageBox(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) = 0;
    virtual bool FileDialog(TFileDialog& dialog) = 0;
};

// nullptr restores the real dialogs.
void SetDialogAnswerer(IDialogAnswerer* answerer);

TModalResult MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons);
// A plain box with an OK button, titled with the application title.
void ShowMessage(const std::string& text);
