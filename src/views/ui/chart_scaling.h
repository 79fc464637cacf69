#pragma once
// The rounding rules of the chart axes and the label of a zoomed axis. They
// are plain arithmetic, kept apart from the charts so that they can be
// checked value by value.

#include <QString>

namespace kestrel {

// The next multiple of 100 strictly above a concentration maximum (0 gives
// 100, 250 gives 300); from 1,000,100 on the value is kept.
double RoundedConcentrationMax(double maximum);

// The lower and upper end of the temperature / humidity axis before its
// margin of 5: a value between 5k and 5k + 5 (k = 1..9, both ends excluded)
// moves outwards to a multiple of 5; a negative maximum becomes 0. Values
// below 5, multiples of 5 and magnitudes of 50 and more stay as they are.
double RoundedClimateMin(double minimum);
double RoundedClimateMax(double maximum);

// A value axis label after a wheel zoom, "0.0 E+00" style: 1200 -> "1.2 E+03".
QString ScientificLabel(double value);

}  // namespace kestrel
