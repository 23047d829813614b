#include "SpinEdit.h"

#include <QRegularExpression>
#include <algorithm>

TSpinEdit::TSpinEdit(QWidget* parent, int minValue, int maxValue, int increment, int value)
    : TControlOf(parent) {
    setRange(minValue, maxValue);
    setSingleStep(increment);
    setValue(value);
}

QValidator::State TSpinEdit::validate(QString& input, int&) const {
    // Digits with an optional sign, whatever their value; other characters are refused as typed.
    static const QRegularExpression number("^[+-]?[0-9]*$");
    return number.match(input).hasMatch() ? QValidator::Acceptable : QValidator::Invalid;
}

int TSpinEdit::valueFromText(const QString& text) const {
    bool ok = false;
    const qlonglong typed = text.toLongLong(&ok);
    if (ok) return static_cast<int>(std::clamp<qlonglong>(typed, minimum(), maximum()));
    // The box holds only a sign and digits: what does not convert is no number, or one beyond 64 bits.
    if (!text.contains(QRegularExpression("[0-9]"))) return minimum();
    return text.startsWith('-') ? minimum() : maximum();
}
