#pragma once
// The chip selection dialog and the chip button's road through it. A new dialog is made for every use
// and freed when it has closed.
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
    // Also the part list's double click. Takes the chip into the selected-chip variables; false (and
    // nothing changed) while the name is blank or no series and part are selected.
    bool BitBtnOKClick();

    // True once OK or a double click chose a chip during the current showing.
    bool ChipChosen() const { return chipChosen_; }

  private:
    bool chipChosen_ = false;
};

// The main window's chip button: runs a fresh dialog and, when it chose a chip, applies the series
// defaults, shows the name in the chip box (whose change handler runs when the text changes), logs
// the chip's sizes and checks the data-flash erase box when it is visible. A dialog closed without a
// choice leaves everything as it was.
void RunChipSelection(QWidget* owner, TEdit& MCUNameEdit, TCheckBox& ChkBoxErsDF);
