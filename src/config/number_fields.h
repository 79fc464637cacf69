#pragma once
// What the number fields of the settings tab and the parameter windows
// share: the keys they take and how their text becomes a number.

#include <QChar>
#include <QString>

namespace kestrel {

// Digits and Backspace; every other key is discarded.
bool IsNumberFieldKey(QChar key);

// The field's leading number (an empty field or text without a number is
// 0), rounded half to even. Kept as a double so that a field far beyond any
// variable can still be compared with its limits.
double WholeNumberOfField(const QString& text);

// A whole number as the field shows it (no leading zeros, no decimals).
QString FieldText(double wholeNumber);

}  // namespace kestrel
