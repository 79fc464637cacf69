#pragma once
// What a record the probe handed over means once it leaves the working copy:
// which method was measured, and which values no sensor could have reported.

#include "archive/archive_types.h"

#include <optional>

namespace kestrel {
struct ProbeRecord;
}

namespace kestrel::archive {

// The sensor limits beyond which a value is kept as read but flagged and
// left out of every figure.
constexpr int kLowestTemperature = -40;   // degrees C; the int8 field's -128 is its sentinel
constexpr int kHighestTemperature = 85;
constexpr int kHighestHumidity = 100;     // %
// A concentration field with its top bit set arrives as this (or more).
constexpr double kConcentrationSentinel = 2147483647.0;

struct RecordMeaning {
    std::optional<double> rnA, rnAC;
    int flags = 0;  // ItemFlag bits of the values and the time
};

// At 19200 a record carries the one method named by its method byte; at
// 115200 both. A probe linked at an unknown speed (an imported working
// copy) carries one method when its method byte says AC (only a 19200
// probe stores 1 there), else both. Absence never comes from the value.
RecordMeaning MeaningOf(const ProbeRecord& record, int linkBaud);
// Whether a record of that speed and method byte measured one method only.
bool CarriesOneMethod(int linkBaud, int algorithm);

}  // namespace kestrel::archive
