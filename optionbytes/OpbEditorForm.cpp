/*
 * A generic option-byte editor window. Its rows are built once from the editor's definition for
 * series code 0. At each showing it loads items, selections and lock words from SharedOpbImage
 * according to ChipSeriesCode. loading_ silences the change handlers while it loads. boxChanged_
 * and shownWords_ together decide OpbChanged. OK rebuilds the image from the controls and raises
 * OpbWriteEn.
 */
#include "OpbEditorForm.h"

#include <stdexcept>

#include "DefFlags.h"
#include "DefGlobals.h"
#include "IntText.h"
#include "LanguagSX.h"

// While null, OK never asks before rebuilding.
bool (*OpbChangeRefused)() = nullptr;

namespace {

// Geometry in pixels
constexpr int RowPitch = 34, Margin = 16, BoxLeft = 130, BoxWidth = 420, FieldHeight = 24;
constexpr int LockPitchX = 280, LockEditOfs = 80, LockEditWidth = 150;
constexpr int ClientWidth = BoxLeft + BoxWidth + Margin, ButtonWidth = 90, ButtonHeight = 28;
constexpr int LockMaxLength = 10;
constexpr const char* TitlePrefix = "Chip Config Setup - ";

// Lock edits sit two to a row, so 3 locks take 2 rows.
int LockRows(const TOpbEditorDef& def) {
    return (static_cast<int>(def.Locks.size()) + 1) / 2;
}

// For example, 5 fields and 3 locks give 16 + 7*34 + 28 + 16 = 298 pixels.
int ClientHeight(const TOpbEditorDef& def) {
    return Margin + (static_cast<int>(def.Fields.size()) + LockRows(def)) * RowPitch + ButtonHeight + Margin;
}

void SetHint(TLabel* label, const char* hint) {
    if (hint) label->SetHint(hint);
}

} // namespace

TOpbEditorForm::TOpbEditorForm(QWidget* owner, TOpbEditor editor)
    : TForm(owner, ClientWidth, ClientHeight(OpbEditorDef(editor, 0))), editor_(editor) {
    // The rows are the same for every series an editor serves; only items and locks vary.
    const TOpbEditorDef& def = OpbEditorDef(editor, 0);
    int top = Margin;
    for (const TOpbField& field : def.Fields) {
        auto* label = new TLabel(Client(), Margin, top + 4, field.Label);
        SetHint(label, field.LabelHint);
        auto* box = new TComboBox(Client(), false);
        box->setObjectName(field.Control);
        box->SetBounds(BoxLeft, top, BoxWidth, FieldHeight);
        if (field.Hint) box->SetHint(field.Hint);
        box->OnChange = [this] { ControlChange(); };
        rowLabels_.push_back(label);
        combos_.push_back(box);
        top += RowPitch;
    }
    TEdit** named[] = {&EditLockA, &EditLockB, &EditLockC, &EditLockD};
    for (size_t i = 0; i < def.Locks.size(); ++i) {
        // Even locks go in the left column and odd locks in the right, so lock 3 sits at left 296,
        // one row below lock 2's row.
        const int left = Margin + static_cast<int>(i % 2) * LockPitchX;
        const int rowTop = top + static_cast<int>(i / 2) * RowPitch;
        auto* label = new TLabel(Client(), left, rowTop + 4, def.Locks[i].Label);
        SetHint(label, def.Locks[i].LabelHint);
        auto* edit = new TEdit(Client());
        edit->SetBounds(left + LockEditOfs, rowTop, LockEditWidth, FieldHeight);
        edit->SetMaxLength(LockMaxLength);
        // This is the text before the first showing; LoadLocks replaces it only for carried locks.
        edit->SetText("0xFFFFFFFF");
        edit->OnChange = [this] { LockChange(); };
        lockLabels_.push_back(label);
        lockEdits_.push_back(edit);
        *named[i] = edit;
    }
    const int buttonTop = top + LockRows(def) * RowPitch;
    BitBtnCancel = new TBitBtn(Client(), "Cancel");
    BitBtnCancel->SetBounds(Margin, buttonTop, ButtonWidth, ButtonHeight);
    BitBtnCancel->SetModalResult(mrCancel);
    BitBtnOK = new TBitBtn(Client(), "OK");
    BitBtnOK->SetBounds(ClientWidth - Margin - ButtonWidth, buttonTop, ButtonWidth, ButtonHeight);
    BitBtnOK->setDefault(true);
    BitBtnOK->SetModalResult(mrOk);
    BitBtnOK->OnClick = [this] { BitBtnOKClick(); };
    OnShow = [this] { FormShow(); };
}

const TOpbEditorDef& TOpbEditorForm::CurrentDef() const {
    return OpbEditorDef(editor_, ChipSeriesCode);
}

// Derived constructors call this in their initializer lists, so a row name that is not in the
// definition makes construction throw.
TComboBox* TOpbEditorForm::Box(const char* control) const {
    for (TComboBox* box : combos_)
        if (box->objectName() == control) return box;
    throw std::logic_error(std::string("no option-byte row ") + control);
}

void TOpbEditorForm::ControlChange() {
    // Ignores the changes that loading itself makes.
    if (loading_) return;
    boxChanged_ = true;
    OpbChanged = 1;
}

// Only carried locks are compared, and a text that is not a number counts as different. For
// example, shown 0xFFFFFFFF edited to 0xFFFFFFFE gives 1, and setting it back gives 0 unless a
// drop-down changed, because boxChanged_ stays set until the next showing.
void TOpbEditorForm::LockChange() {
    if (loading_) return;
    const TOpbEditorDef& def = CurrentDef();
    bool differs = false;
    for (size_t i = 0; i < lockEdits_.size() && !differs; ++i) {
        if (!OpbLockCarried(def.Locks[i])) continue;
        try {
            differs = static_cast<uint32_t>(platform::LockBoxToInt(lockEdits_[i]->Text())) != shownWords_[i];
        } catch (const platform::EConvertError&) {
            differs = true;
        }
    }
    OpbChanged = boxChanged_ || differs ? 1 : 0;
}

void TOpbEditorForm::FormShow() {
    const TOpbEditorDef& def = CurrentDef();
    // loading_ goes up first, so the SetItemIndex and SetText calls below do not mark the editor
    // as changed.
    loading_ = true;
    SetCaption(TitlePrefix + ChipName);
    LoadItems(def);
    OpbChanged = 0;
    boxChanged_ = false;
    LoadLocks(def);
    const bool editable = OpbEditable != 0;
    for (TComboBox* box : combos_)
        box->SetEnabled(editable);
    for (TEdit* edit : lockEdits_)
        edit->SetEnabled(editable);
    loading_ = false;
}

// All rows are refilled before any row gets its selection from the image.
void TOpbEditorForm::LoadItems(const TOpbEditorDef& def) {
    for (size_t row = 0; row < combos_.size(); ++row) {
        TComboBox* box = combos_[row];
        box->ClearItems();
        for (const TOpbItem& item : def.Fields[row].Items)
            box->AddItem(SelLangStr(item.Text.English, item.Text.Chinese));
    }
    for (size_t row = 0; row < combos_.size(); ++row)
        combos_[row]->SetItemIndex(OpbShownItem(def.Fields[row], SharedOpbImage()));
}

void TOpbEditorForm::LoadLocks(const TOpbEditorDef& def) {
    // A lock that is not carried keeps word 0 and the edit text it already had.
    shownWords_.assign(lockEdits_.size(), 0);
    for (size_t i = 0; i < lockEdits_.size(); ++i) {
        const TOpbLock& lock = def.Locks[i];
        if (OpbLockCarried(lock)) {
            shownWords_[i] = OpbLoadLock(lock, SharedOpbImage());
            lockEdits_[i]->SetText(OpbLockText(shownWords_[i]));
        }
        const bool shown = OpbLockShown(lock, static_cast<int>(i), FlashSizeKB);
        lockLabels_[i]->SetVisible(shown);
        lockEdits_[i]->SetVisible(shown);
    }
    // A read-only image (a customer part's, or one a file brought) is never touched.
    if (OpbEditable) OpbPrepareAtShow(def, SharedOpbImage());
}

void TOpbEditorForm::BitBtnOKClick() {
    // Returns before touching the image when the option bytes are read-only or the refusal hook
    // says no.
    if (!OpbEditable || (OpbChangeRefused && OpbChangeRefused())) return;
    std::vector<int> items;
    for (TComboBox* box : combos_)
        items.push_back(box->ItemIndex());
    std::vector<std::string> lockTexts;
    for (TEdit* edit : lockEdits_)
        lockTexts.push_back(edit->Text());
    OpbRebuildImage(CurrentDef(), items, lockTexts, SharedOpbImage());
    // OpbWriteEn is only ever raised here, never cleared.
    if (OpbChanged) OpbWriteEn = 1;
}
