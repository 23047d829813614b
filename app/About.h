#pragma once
// The about box: title line, version line, picture and an OK button.
#include "Buttons.h"
#include "Form.h"
#include "TextControls.h"

class TAboutForm : public TForm {
  public:
    explicit TAboutForm(QWidget* owner);
    QLabel* Image1;
    TLabel* Label1;
    TLabel* Label2;
    TBitBtn* BitBtn1;
};

extern TAboutForm* AboutForm;
