#pragma once
// Numbers on the console and in action texts are written in plain decimal.

#include <QString>

namespace kestrel {

// Whole values as their digits (300, -10, 2147483648); other values with
// the seven significant digits a float holds.
QString PlainDecimal(double value);

}  // namespace kestrel
