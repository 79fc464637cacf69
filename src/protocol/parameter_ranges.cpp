#include "protocol/parameter_ranges.h"

#include "shell/application_state.h"

#include <algorithm>

namespace kestrel {
namespace {

template <class T>
void CapAt(T& value, T limit)
{
    value = std::min(value, limit);
}

}  // namespace

void ApplyServiceBlockRanges(ApplicationState& state)
{
    CapAt<uint8_t>(state.Threshold1, 100);
    CapAt<uint8_t>(state.Threshold2, 100);
    CapAt<uint8_t>(state.Threshold3, 100);
    CapAt(state.CalFactorA, 10000);
    CapAt(state.CalFactorAC, 10000);
    CapAt(state.AlarmLimit, 10000);
    // A gain or offset outside its range is more likely garbage than a near
    // miss, so it returns to the usual working value, not the nearest bound.
    if (state.Amplifier < 1 || state.Amplifier > 250)
        state.Amplifier = 100;
    if (state.Offset > 50)
        state.Offset = 10;
}

void ApplyUserBlockRanges(ApplicationState& state)
{
    CapAt(state.RecordPeriod, 255);
}

}  // namespace kestrel
