#pragma once
// The chip selection dialog and the chip button's road through it. A new dialog is made for every use
// and freed when it has closed.
#include <cstdint>
#include <string>

#include "Buttons.h"
#include "ChoiceControls.h"
#include "Form.h"
#include "TextControls.h"

class TFM3xChipSelFm : public TForm {
  public:
    explicit TFM3xChipSelFm(QWidget* owner);

    TLabel* LabelSeries;
    TListBox* ListBoxSeries;
    TLabel* LabelChips;
    TListBox* ListBoxChips;
    TLabel* LabelSelected;
    TEdit* EditSelChip;
    TBitBtn* BitBtnOK;
    TBitBtn* BitBtnCancel;

    void FormShow();
    void ListBoxSeriesClick();
    void ListBoxChipsClick();
    // Also the part list's double click. Chooses the part the name box names, trimmed: a catalogue
    // name in any case with the catalogue's spelling, series and part index, any other name as
    // typed with the lists' selection. False (and no choice) while the name is blank or no series
    // and part are selected.
    bool BitBtnOKClick();

    // True once OK or a double click chose a chip during the current showing.
    bool ChipChosen() const { return chipChosen_; }

    // The chip chosen last during the current showing.
    struct TChipChoice {
        std::string Name;
        uint8_t SeriesCode = 0, PartIdx = 0;
    };
    const TChipChoice& Choice() const { return choice_; }

  private:
    bool chipChosen_ = false;
    TChipChoice choice_;
};

// The main window's chip button: runs a fresh dialog and, when it chose another chip than the one
// selected, takes it into the selected-chip variables, applies the series defaults, shows the name
// in the chip box (the box's change handler runs, also when the name is the one shown), logs the
// chip's sizes and checks the data-flash erase box when it is visible; true then. A dialog closed
// without a choice, or with the selected chip chosen again, or a choice that `refused` (asked once
// the dialog has closed, when given) turns down, leaves everything as it was.
bool RunChipSelection(QWidget* owner, TEdit& MCUNameEdit, TCheckBox& ChkBoxErsDF,
                      bool (*refused)() = nullptr);
