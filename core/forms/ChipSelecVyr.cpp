#include "ChipSelecVyr.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include "DefFlags.h"
#include "DefGlobals.h"
#include "FM33xChipSet.h"
#include "UnitLog.h"

namespace {

bool IsBlank(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c); });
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
    const std::string name = EditSelChip->Text();
    const int row = ListBoxSeries->ItemIndex();
    const int part = ListBoxChips->ItemIndex();
    if (IsBlank(name) || row < 0 || row >= ChipSeriesCount || part < 0 || part > ChipSeriesLastIdx[row])
        return false;
    SeriesCfgFlags = EraseCfgFlags = PrgCfgFlags = 0;
    OpbCountCode = 4;
    EepSize = 0;
    FlashMaxAdr = 0;
    CfgSize = 512;
    ChipSelected = 1;
    PrgModelCode = 0x4A;
    ChipName = name;
    ChipSeriesCode = ChipSeriesCodes[row];
    FlashSizeKB = GetFlashSizeKB(name);
    ChipPartIdx = static_cast<uint8_t>(part);
    FlashPageCnt = FlashSizeKB * 4;
    chipChosen_ = true;
    return true;
}

void RunChipSelection(QWidget* owner, TEdit& MCUNameEdit, TCheckBox& ChkBoxErsDF) {
    bool chosen = false;
    {
        const auto dialog = std::make_unique<TFM3xChipSelFm>(owner);
        dialog->ShowModal();
        chosen = dialog->ChipChosen();
    }
    if (!chosen) return;
    InitOpbDefaults();
    SetChipDefaults();
    MCUNameEdit.SetText(ChipName);
    LogMsg(ChipSizeText());
    if (ChkBoxErsDF.Visible()) ChkBoxErsDF.SetChecked(true);
}
