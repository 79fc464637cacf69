#include "config/pc_clock.h"

#include "shell/text_helpers.h"

#include <QTimeZone>
#include <cstdlib>

namespace kestrel {

QDateTime PcClock::Now() const
{
    return QDateTime::currentDateTime();
}

int PcClock::StandardBiasMinutes() const
{
    const QTimeZone zone = QTimeZone::systemTimeZone();
    return -zone.standardTimeOffset(QDateTime::currentDateTime()) / 60;
}

QString PcClock::ZoneName() const
{
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const QString name = zone.displayName(QTimeZone::StandardTime, QTimeZone::LongName);
    return name.section(QChar(0), 0, 0);
}

const PcClock& SystemPcClock()
{
    static const PcClock clock;
    return clock;
}

QString UtcOffsetLabel(int biasMinutes)
{
    const int offset = -biasMinutes;
    const int magnitude = std::abs(offset);
    const QString sign = offset < 0 ? QStringLiteral("UTC - ") : QStringLiteral("UTC + ");
    return sign + QString::number(magnitude / 60).rightJustified(2, u'0') + u':'
        + QString::number(magnitude % 60).rightJustified(2, u'0');
}

QString PcClockText(const QDateTime& localTime)
{
    // Whole seconds as the field shows them; the probe keeps local wall-clock time.
    const QDateTime seconds = localTime.addMSecs(-localTime.time().msec());
    return FormatProbeTime(DateTimeToProbeTime(seconds));
}

}  // namespace kestrel
