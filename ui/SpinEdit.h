#pragma once
// A number box with up and down arrows. Any number may be typed; the box brings it into its range
// when the operator leaves it, and its value is always the typed number brought into the range (a
// text that is no number counts as the minimum). Only the arrows step by the increment.
#include <QLineEdit>
#include <QSpinBox>

#include "Control.h"

class TSpinEdit : public TControlOf<QSpinBox> {
  public:
    TSpinEdit(QWidget* parent, int minValue, int maxValue, int increment, int value);
    int Value() const { return valueFromText(lineEdit()->text()); }
    void SetValue(int v) { setValue(v); }

  protected:
    QValidator::State validate(QString& input, int& pos) const override;
    int valueFromText(const QString& text) const override;
};
