#include "archive/archive_time.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <cstdio>
#include <cstdlib>

namespace kestrel::archive {

QDateTime ArchiveTime(qint64 probeSeconds, qint64 utcSeconds)
{
    const qint64 offset = probeSeconds + kProbeEpochUtc - utcSeconds;
    return QDateTime::fromSecsSinceEpoch(utcSeconds, Qt::OffsetFromUTC, int(offset));
}

int LocalZoneOffset(qint64 probeSeconds)
{
    const QDateTime wallClock = QDateTime::fromSecsSinceEpoch(probeSeconds + kProbeEpochUtc, Qt::UTC);
    return QDateTime(wallClock.date(), wallClock.time(), Qt::LocalTime).offsetFromUtc();
}

namespace {

// date, then optionally T or blank + hh:mm[:ss[.fff]], then optionally Z or ±hh[:]mm.
const QRegularExpression& BoundPattern()
{
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})(?:[T ](\d{2}):(\d{2})(?::(\d{2})(?:\.(\d{1,3}))?)?)?(Z|[+-]\d{2}:?\d{2})?$)"));
    return pattern;
}

std::optional<int> OffsetSeconds(const QString& zone)
{
    if (zone == QLatin1String("Z"))
        return 0;
    const QString digits = QString(zone).remove(u':');
    const int hours = digits.mid(1, 2).toInt(), minutes = digits.mid(3, 2).toInt();
    if (hours > 14 || minutes > 59)
        return std::nullopt;
    const int seconds = hours * 3600 + minutes * 60;
    return zone.startsWith(u'-') ? -seconds : seconds;
}

}  // namespace

std::optional<QDateTime> ParseTimeBound(const QString& text, bool isEnd)
{
    const QRegularExpressionMatch m = BoundPattern().match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const bool hasClock = m.capturedLength(4) > 0;
    const QString fraction = m.captured(7);
    const int millis = fraction.isEmpty() ? 0 : (fraction + QStringLiteral("00")).left(3).toInt();
    const QTime clock = hasClock ? QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), millis)
                                 : (isEnd ? QTime(23, 59, 59, 999) : QTime(0, 0));
    if (!date.isValid() || !clock.isValid())
        return std::nullopt;
    const QString zone = m.captured(8);
    if (zone.isEmpty())
        return QDateTime(date, clock, Qt::LocalTime);
    const std::optional<int> offset = OffsetSeconds(zone);
    if (!offset)
        return std::nullopt;
    return QDateTime(date, clock, Qt::OffsetFromUTC, *offset);
}

namespace {

// Days since 1970-01-01 as a civil date (proleptic Gregorian), without
// QDate: the formats write hundreds of thousands of times a second.
void CivilFromDays(qint64 days, int* year, int* month, int* day)
{
    days += 719468;
    const qint64 era = (days >= 0 ? days : days - 146096) / 146097;
    const qint64 doe = days - era * 146097;
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const qint64 mp = (5 * doy + 2) / 153;
    *day = int(doy - (153 * mp + 2) / 5 + 1);
    *month = int(mp < 10 ? mp + 3 : mp - 9);
    *year = int(yoe + era * 400 + (*month <= 2 ? 1 : 0));
}

}  // namespace

int WriteIsoWithOffset(const QDateTime& time, char* out)
{
    const int offset = time.offsetFromUtc();
    const qint64 local = time.toSecsSinceEpoch() + offset;
    const qint64 days = local >= 0 ? local / 86400 : (local - 86399) / 86400;
    const qint64 second = local - days * 86400;
    int year = 0, month = 0, day = 0;
    CivilFromDays(days, &year, &month, &day);
    const int magnitude = std::abs(offset) / 60;
    return std::snprintf(out, 32, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", year, month, day,
                         int(second / 3600), int(second / 60 % 60), int(second % 60), offset < 0 ? '-' : '+',
                         magnitude / 60, magnitude % 60);
}

QString IsoWithOffset(const QDateTime& time)
{
    char text[32];
    const int length = WriteIsoWithOffset(time, text);
    return QString::fromLatin1(text, length);
}

}  // namespace kestrel::archive
