#include "probe_clock.h"

#include <QDateTime>
#include <QTimeZone>

namespace kestrel::sim {

ProbeClock::ProbeClock()
{
    set(PcLocalSeconds());
}

int64_t ProbeClock::now() const
{
    return secondsAtSet_ + sinceSet_.elapsed() / 1000;
}

void ProbeClock::set(int64_t seconds)
{
    secondsAtSet_ = seconds;
    sinceSet_.start();
}

int64_t ProbeClock::PcLocalSeconds()
{
    // The probe knows no time zones: local wall time is read as if it were UTC.
    const QDateTime local = QDateTime::currentDateTime();
    const QDateTime wall(local.date(), local.time(), QTimeZone::utc());
    const QDateTime epoch(QDate(2000, 1, 1), QTime(0, 0), QTimeZone::utc());
    return epoch.secsTo(wall);
}

int64_t ProbeClock::SecondsAtOffset(int utcOffsetSeconds)
{
    const QDateTime epoch(QDate(2000, 1, 1), QTime(0, 0), QTimeZone::utc());
    return epoch.secsTo(QDateTime::currentDateTimeUtc()) + utcOffsetSeconds;
}

}  // namespace kestrel::sim
