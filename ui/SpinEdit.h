#pragma once
// A number box with up and down arrows, kept within its range.
#include <QSpinBox>

#include "Control.h"

class TSpinEdit : public TControlOf<QSpinBox> {
  public:
    TSpinEdit(QWidget* parent, int minValue, int maxValue, int increment, int value);
    int Value() const { return value(); }
    void SetValue(int v) { setValue(v); }
};
