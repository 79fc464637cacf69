#pragma once
// The probe's real-time clock: seconds since 2000-01-01 00:00:00 on the
// probe's own (local) time scale, running with real time.

#include <QElapsedTimer>
#include <cstdint>

namespace kestrel::sim {

class ProbeClock {
public:
    ProbeClock();
    int64_t now() const;
    void set(int64_t seconds);

    // The PC's local wall-clock time on the probe's scale.
    static int64_t PcLocalSeconds();
    // The wall-clock time of a clock at this UTC offset, on the probe's scale.
    static int64_t SecondsAtOffset(int utcOffsetSeconds);

private:
    int64_t secondsAtSet_ = 0;
    QElapsedTimer sinceSet_;
};

}  // namespace kestrel::sim
