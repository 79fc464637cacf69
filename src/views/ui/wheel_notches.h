#pragma once
// Whole wheel notches out of the deltas a wheel or a touchpad delivers: a
// classic wheel gives one notch a message, a touchpad many small deltas
// that only together make one, so a light stroke does not zoom or scroll
// several steps at once.

#include <cstdlib>

namespace kestrel {

class WheelNotches {
public:
    static constexpr int kNotch = 120;  // eighths of a degree

    // The signed number of notches completed by this delta.
    int Take(int delta)
    {
        pending_ += delta;
        const int notches = pending_ / kNotch;
        pending_ -= notches * kNotch;
        return notches;
    }

private:
    int pending_ = 0;
};

}  // namespace kestrel
