#include "ChipSelecVyr.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include "DefFlags.h"
#include "DefGlobals.h"
#include "FM33xChipSet.h"
#include "NoCasePath.h"
#include "UnitLog.h"

namespace {

std::string Trimmed(const std::string& text) {
    const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
    const auto first = std::find_if_not(text.begin(), text.end(), blank);
    const auto last = std::find_if_not(text.rbegin(), text.rend(), blank).base();
    return first < last ? std::string(first, last) : std::string();
}

// The selected chip, shown in the chip box, is the one chosen: nothing of it, its image or its
// option bytes changes. A box that shows another text takes the chip anew.
bool IsSelectedChip(const TFM3xChipSelFm::TChipChoice& c, const TEdit& MCUNameEdit) {
    return ChipSelected != 0 && ChipName == c.Name && ChipSeriesCode == c.SeriesCode &&
           ChipPartIdx == c.PartIdx && FlashSizeKB == FlashSizeKBOf(c.Name) && MCUNameEdit.Text() == c.Name;
}

// The selected-chip variables of the choice, before the series defaults apply.
void TakeChip(const TFM3xChipSelFm::TChipChoice& c) {
    StartChipChoice(c.Name);
    ChipSeriesCode = c.SeriesCode;
    FlashSizeKB = GetFlashSizeKB(c.Name);
    ChipPartIdx = c.PartIdx;
    FlashPageCnt = FlashSizeKB * 4;
}

std::string ChipSizeText() {
    const std::string flash = "Chip Flash Size=" + std::to_string(FlashSizeKB) + " KB,";
    return EepSize > 0 ? flash + "EEP Size=" + std::to_string(EepSize) + "Bytes." : flash + "No EEP Data.";
}

} // namespace

TFM3xChipSelFm::TFM3xChipSelFm(QWidget* owner) : TForm(owner, 515, 431) {
    SetCaption("FM33xx Chip Selection Dialog");
    LabelSeries = new TLabel(Client(), 16, 12, "Chip Series Select:   ");
    ListBoxSeries = new TListBox(Client());
    ListBoxSeries->SetBounds(16, 32, 230, 300);
    LabelChips = new TLabel(Client(), 268, 12, "Chip Type Select:   ");
    ListBoxChips = new TListBox(Client());
    ListBoxChips->SetBounds(268, 32, 230, 300);
    LabelSelected = new TLabel(Client(), 16, 353, "Chip Selected: ");
    EditSelChip = new TEdit(Client());
    EditSelChip->SetBounds(120, 349, 200, 24);
    BitBtnOK = new TBitBtn(Client(), "OK");
    BitBtnOK->SetBounds(300, 390, 90, 28);
    BitBtnOK->setDefault(true);
    BitBtnCancel = new TBitBtn(Client(), "Cancel");
    BitBtnCancel->SetBounds(408, 390, 90, 28);
    BitBtnCancel->SetModalResult(mrCancel);

    OnShow = [this] { FormShow(); };
    ListBoxSeries->OnClick = [this] { ListBoxSeriesClick(); };
    ListBoxChips->OnClick = [this] { ListBoxChipsClick(); };
    ListBoxChips->OnDblClick = [this] { BitBtnOKClick(); };
    // OK closes only once it took a chip; a refused OK keeps the dialog open.
    BitBtnOK->OnClick = [this] {
        if (BitBtnOKClick()) SetModalResult(mrOk);
    };
}

void TFM3xChipSelFm::FormShow() {
    chipChosen_ = false;
    ListBoxSeries->ClearItems();
    for (const char* name : ChipSeriesNames)
        ListBoxSeries->AddItem(name);
    ListBoxSeries->SetItemIndex(0);
    ListBoxSeriesClick();
}

void TFM3xChipSelFm::ListBoxSeriesClick() {
    ListBoxChips->ClearItems();
    const int row = ListBoxSeries->ItemIndex();
    if (row < 0 || row >= ChipSeriesCount) return;
    for (int idx = 0; idx <= ChipSeriesLastIdx[row]; ++idx)
        ListBoxChips->AddItem(ChipPartNames[row][idx]);
    ListBoxChips->SetItemIndex(0);
    ListBoxChipsClick();
}

void TFM3xChipSelFm::ListBoxChipsClick() {
    const int idx = ListBoxChips->ItemIndex();
    if (idx >= 0) EditSelChip->SetText(ListBoxChips->Item(idx));
}

bool TFM3xChipSelFm::BitBtnOKClick() {
    std::string name = Trimmed(EditSelChip->Text());
    int row = ListBoxSeries->ItemIndex();
    int part = ListBoxChips->ItemIndex();
    if (name.empty() || row < 0 || row >= ChipSeriesCount || part < 0 || part > ChipSeriesLastIdx[row])
        return false;
    // A part the catalogue holds, in whatever case it was typed, is sent as that part and under the
    // catalogue's name, whatever the lists show.
    if (FindChipPart(platform::UpperAscii(name), row, part)) name = ChipPartNames[row][part];
    choice_ = {name, ChipSeriesCodes[row], static_cast<uint8_t>(part)};
    chipChosen_ = true;
    return true;
}

bool RunChipSelection(QWidget* owner, TEdit& MCUNameEdit, TCheckBox& ChkBoxErsDF, bool (*refused)()) {
    TFM3xChipSelFm::TChipChoice choice;
    {
        const auto dialog = std::make_unique<TFM3xChipSelFm>(owner);
        dialog->ShowModal();
        if (!dialog->ChipChosen()) return false;
        choice = dialog->Choice();
    }
    if (IsSelectedChip(choice, MCUNameEdit) || (refused && refused())) return false;
    TakeChip(choice);
    InitOpbDefaults();
    SetChipDefaults();
    // A new chip unloads the image even when its name is the one shown.
    if (MCUNameEdit.Text() == ChipName && MCUNameEdit.OnChange)
        MCUNameEdit.OnChange();
    else
        MCUNameEdit.SetText(ChipName);
    LogMsg(ChipSizeText());
    if (ChkBoxErsDF.Visible()) ChkBoxErsDF.SetChecked(true);
    return true;
}
