#pragma once
// What the ten option-byte editors have in common: one drop-down per option field and one edit per
// lock word, built from the editor's rows; every showing reloads them from the option-byte image,
// and OK rebuilds the image from them. An editor is created once and reused at every showing.
#include <cstdint>
#include <vector>

#include "Buttons.h"
#include "ChoiceControls.h"
#include "Form.h"
#include "OpbRules.h"
#include "TextControls.h"

// Asked by every editor's OK before it rebuilds the image: true leaves the image and OpbWriteEn as
// they are (the function has told the operator why). Set by the main window; none refuses nothing.
extern bool (*OpbChangeRefused)();

class TOpbEditorForm : public TForm {
  public:
    TOpbEditorForm(QWidget* owner, TOpbEditor editor);

    // The show event: title, items in the current language, selections and lock texts from the
    // image, lock visibility by flash size, controls enabled by OpbEditable.
    void FormShow();
    // OK: rebuilds the image and raises OpbWriteEn when the operator changed something. A lock
    // text that is not a number raises the conversion error before any byte changes, so the
    // handler ends and the window stays open for a correction. With the option bytes read-only
    // the image is left exactly as it is, and so it is when OpbChangeRefused says so.
    void BitBtnOKClick();
    // Every drop-down's change handler.
    void ControlChange();
    // Every lock edit's change handler: the editor counts as changed while a lock text names another
    // word than the image held at the showing.
    void LockChange();

    TOpbEditor Editor() const { return editor_; }
    int RowCount() const { return static_cast<int>(combos_.size()); }
    TComboBox* RowBox(int row) const { return combos_.at(row); }
    TLabel* RowLabel(int row) const { return rowLabels_.at(row); }
    int LockCount() const { return static_cast<int>(lockEdits_.size()); }
    TEdit* LockEdit(int index) const { return lockEdits_.at(index); }
    TLabel* LockLabel(int index) const { return lockLabels_.at(index); }

    // 1 when the operator changed a drop-down since the window was last shown, or a lock text names
    // another word than the one shown.
    uint8_t OpbChanged = 0;
    // nullptr beyond the editor's lock words
    TEdit *EditLockA = nullptr, *EditLockB = nullptr, *EditLockC = nullptr, *EditLockD = nullptr;
    TBitBtn* BitBtnOK;
    TBitBtn* BitBtnCancel;

  protected:
    // The control of the row that the editor's rows name `control`.
    TComboBox* Box(const char* control) const;

  private:
    const TOpbEditorDef& CurrentDef() const;
    void LoadItems(const TOpbEditorDef& def);
    void LoadLocks(const TOpbEditorDef& def);

    TOpbEditor editor_;
    std::vector<TLabel*> rowLabels_;
    std::vector<TComboBox*> combos_;
    std::vector<TLabel*> lockLabels_;
    std::vector<TEdit*> lockEdits_;
    std::vector<uint32_t> shownWords_; // the lock words at the showing
    bool boxChanged_ = false;
    bool loading_ = false;
};
