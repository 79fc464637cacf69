#include "archive/archive_time.h"

#include "archive/archive_summary.h"

#include <QRegularExpression>
#include <QTimeZone>
#include <QVector>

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

// The PC zone's offsets that put `wall` on the clock: none, one, or two.
QVector<int> OffsetsShowing(const QDateTime& wall)
{
    const QTimeZone zone = QTimeZone::systemTimeZone();
    QVector<int> offsets;
    // A zone changes its offset at most once in a day: the offsets half a
    // day either side are every one that can show this wall-clock time.
    for (const qint64 side : {-43200, 43200}) {
        const int offset = zone.offsetFromUtc(wall.addSecs(side));
        const QDateTime utc = wall.addSecs(-offset);
        if (zone.offsetFromUtc(utc) == offset && !offsets.contains(offset))
            offsets.append(offset);
    }
    return offsets;
}

}  // namespace

QString LocalTimeProblem(const QDate& date, const QTime& clock)
{
    const QDateTime wall(date, clock, Qt::UTC);  // the wall-clock reading, not a UTC time
    const QVector<int> offsets = OffsetsShowing(wall);
    const QString text = wall.toString(QStringLiteral("yyyy-MM-ddTHH:mm"));
    if (offsets.isEmpty())
        return QStringLiteral("%1 does not exist in the PC's time zone (the clocks skip it at a daylight-saving "
                              "change); give the time with its UTC offset (%1%2)")
            .arg(text, OffsetText(QTimeZone::systemTimeZone().offsetFromUtc(wall.addSecs(-43200))));
    if (offsets.size() > 1)
        return QStringLiteral("%1 occurs twice in the PC's time zone (at UTC%2 and at UTC%3, a daylight-saving "
                              "change); give the time with its UTC offset (%1%2 or %1%3)")
            .arg(text, OffsetText(offsets[0]), OffsetText(offsets[1]));
    return {};
}

namespace {

// The date and the time of day a bound's text gives (a date alone: its
// start, or its last moment for an end); false when they are no date or time.
bool WallClock(const QRegularExpressionMatch& m, bool isEnd, QDate* date, QTime* clock)
{
    *date = QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const bool hasClock = m.capturedLength(4) > 0;
    const QString fraction = m.captured(7);
    const int millis = fraction.isEmpty() ? 0 : (fraction + QStringLiteral("00")).left(3).toInt();
    *clock = hasClock ? QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), millis)
                      : (isEnd ? QTime(23, 59, 59, 999) : QTime(0, 0));
    return date->isValid() && clock->isValid();
}

}  // namespace

std::optional<QDateTime> ParseTimeBound(const QString& text, bool isEnd)
{
    const QRegularExpressionMatch m = BoundPattern().match(text.trimmed());
    QDate date;
    QTime clock;
    if (!m.hasMatch() || !WallClock(m, isEnd, &date, &clock))
        return std::nullopt;
    const QString zone = m.captured(8);
    if (zone.isEmpty())
        return QDateTime(date, clock, Qt::LocalTime);
    const std::optional<int> offset = OffsetSeconds(zone);
    if (!offset)
        return std::nullopt;
    return QDateTime(date, clock, Qt::OffsetFromUTC, *offset);
}

std::optional<QDateTime> ParseGivenTime(const QString& name, const QString& text, bool isEnd, bool dateAlone,
                                        QString* problem)
{
    const std::optional<QDateTime> time = ParseTimeBound(text, isEnd);
    const QRegularExpressionMatch m = BoundPattern().match(text.trimmed());
    if (!time) {
        *problem = QStringLiteral("--%1 %2 is not an ISO 8601 date or date-time (2026-03-01, 2026-03-01T14:00, "
                                  "2026-03-01T14:00:00+01:00)").arg(name, text);
        return std::nullopt;
    }
    if (!dateAlone && m.capturedLength(4) == 0) {
        *problem = QStringLiteral("--%1 %2 is a date alone: give the time of day as well (%2T14:30, or "
                                  "%2T14:30+01:00 with its UTC offset)").arg(name, text.trimmed());
        return std::nullopt;
    }
    QDate date;
    QTime clock;
    if (m.captured(8).isEmpty() && WallClock(m, isEnd, &date, &clock)) {
        const QString local = LocalTimeProblem(date, clock);
        if (!local.isEmpty()) {
            *problem = QStringLiteral("--%1 %2").arg(name, local);
            return std::nullopt;
        }
    }
    return time;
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
