#pragma once
// The PC's clock and time zone as the settings tab shows them beside the
// probe's clock.

#include <QDateTime>
#include <QString>

namespace kestrel {

// Where the settings tab reads the PC's time; tests give their own.
class PcClock {
public:
    virtual ~PcClock() = default;
    // Local date and time.
    virtual QDateTime Now() const;
    // Minutes to add to standard local time to get UTC (-60 for UTC + 1).
    virtual int StandardBiasMinutes() const;
    // The standard-time name of the PC's time zone.
    virtual QString ZoneName() const;
};

const PcClock& SystemPcClock();

// "UTC + 01:00" for a bias of -60, "UTC - 05:00" for +300. A zone that is
// not a whole number of hours away from UTC shows its minutes ("UTC + 05:30")
// rather than a rounded hour, so the label never names a wrong offset.
QString UtcOffsetLabel(int biasMinutes);

// The PC-clock field text: dd/mm/yyyy hh:nn:ss with the system's separators.
QString PcClockText(const QDateTime& localTime);

}  // namespace kestrel
