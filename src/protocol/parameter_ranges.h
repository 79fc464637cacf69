#pragma once
// Range rules applied to the parameter blocks before they are written; the
// corrected values are stored back so the windows show what was sent.

namespace kestrel {

struct ApplicationState;

// Thresholds above 100 -> 100; CalFactorA, CalFactorAC, AlarmLimit above
// 10000 -> 10000; Amplifier below 1 or above 250 -> 100; Offset above 50 -> 10.
void ApplyServiceBlockRanges(ApplicationState& state);

// RecordPeriod above 255 -> 255. AlarmLimit and SpectrumPeriod go as they are.
void ApplyUserBlockRanges(ApplicationState& state);

}  // namespace kestrel
