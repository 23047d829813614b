#include "SpinEdit.h"

TSpinEdit::TSpinEdit(QWidget* parent, int minValue, int maxValue, int increment, int value)
    : TControlOf(parent) {
    setRange(minValue, maxValue);
    setSingleStep(increment);
    setValue(value);
}
