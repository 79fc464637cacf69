#pragma once
// The three number fields of the settings tab: alarm limit Text1(0),
// record interval Text1(1) and spectrum interval Text1(2).

#include <QString>

namespace kestrel {

enum class SettingsNumberField { AlarmLimit, RecordInterval, SpectrumInterval };

struct NumberFieldRule {
    int minimum;
    int maximum;
    int maxLength;  // characters the field takes
};

NumberFieldRule RuleOf(SettingsNumberField field);

// The text the field shows after a change: a number beyond a limit becomes
// that limit at once (an empty field counts as 0, so an emptied interval
// shows "1"); a number within the limits leaves the text as typed.
QString SettingsFieldAfterChange(SettingsNumberField field, const QString& text);

// The value the write sequence takes from the field: rounded, then limited.
int SettingsFieldValue(SettingsNumberField field, const QString& text);

}  // namespace kestrel
