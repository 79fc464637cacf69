/*
 * Turns an import's counts and a probe's clock offset into a line of text or a JSON object. The
 * text and JSON forms share OffsetText for every offset and ClockDiffersFromPc for the mismatch
 * test, so both always agree.
 */
#include "archive/archive_summary.h"

#include <QStringList>

#include <cmath>
#include <cstdlib>

namespace kestrel::archive {

// "new" and "already archived" always appear, each other count only when above zero; e.g. added 3,
// known 2 and nothing else gives "what: 3 new, 2 already archived".
QString DescribeCounts(const QString& what, const AddCounts& c)
{
    QStringList parts{QStringLiteral("%1 new").arg(c.added), QStringLiteral("%1 already archived").arg(c.known)};
    if (c.conflicting > 0)
        parts << QStringLiteral("%1 conflicting (other values at a probe time already archived; both kept)")
                     .arg(c.conflicting);
    if (c.invalidTime > 0)
        parts << QStringLiteral("%1 with an invalid time (kept with the raw time, in no time range)").arg(c.invalidTime);
    if (c.flaggedValues > 0)
        parts << QStringLiteral("%1 with values outside what the sensors report (kept, left out of figures)")
                     .arg(c.flaggedValues);
    if (c.refused > 0)
        parts << QStringLiteral("%1 refused").arg(c.refused);
    return what + QStringLiteral(": ") + parts.join(QStringLiteral(", "));
}

QJsonObject CountsJson(const AddCounts& c)
{
    return {{QStringLiteral("new"), c.added},
            {QStringLiteral("already_archived"), c.known},
            {QStringLiteral("conflicting"), c.conflicting},
            {QStringLiteral("invalid_time"), c.invalidTime},
            {QStringLiteral("values_out_of_range"), c.flaggedValues},
            {QStringLiteral("refused"), c.refused}};
}

QString OffsetText(int seconds)
{
    // Seconds beyond whole minutes are dropped, and the sign is taken from the seconds; e.g.
    // -19800 gives 330 minutes, so "-05:30", and 0 gives "+00:00".
    const int minutes = std::abs(seconds) / 60;
    return QStringLiteral("%1%2:%3")
        .arg(QChar(seconds < 0 ? u'-' : u'+'))
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

bool ClockDiffersFromPc(const std::optional<ClockOffset>& clock, int pcOffsetSeconds)
{
    // An unread clock, or an offset from a source other than Measured, never counts as differing,
    // whatever its value.
    return clock && clock->source == OffsetSource::Measured && clock->seconds != pcOffsetSeconds;
}

QString DescribeClock(const std::optional<ClockOffset>& clock, int pcOffsetSeconds)
{
    if (!clock)
        return QStringLiteral("probe clock: not read; times converted with the PC's offset UTC%1")
            .arg(OffsetText(pcOffsetSeconds));
    // A missing drift is printed as 0 s, and any drift is rounded to whole seconds.
    QString text = QStringLiteral("probe clock: UTC%1, drift %2 s").arg(OffsetText(clock->seconds))
                       .arg(std::lround(clock->drift.value_or(0)));
    if (ClockDiffersFromPc(clock, pcOffsetSeconds))
        text += QStringLiteral("; the PC is at UTC%1 now (daylight saving changed, or the probe was set in another "
                               "zone): the records keep the probe's offset; setting the probe clock from the PC "
                               "(clock --sync) makes its next records follow the PC")
                    .arg(OffsetText(pcOffsetSeconds));
    return text;
}

QJsonObject ClockJson(const std::optional<ClockOffset>& clock, int pcOffsetSeconds)
{
    QJsonObject json{{QStringLiteral("pc_offset"), OffsetText(pcOffsetSeconds)}};
    // When the clock was not read, probe_offset and drift_s are left out; pc_offset and
    // differs_from_pc are always present.
    if (clock) {
        json.insert(QStringLiteral("probe_offset"), OffsetText(clock->seconds));
        // Drift is rounded to tenths: 2.346 becomes 23.46, then 23, then 2.3.
        if (clock->drift)
            json.insert(QStringLiteral("drift_s"), std::round(*clock->drift * 10) / 10);
    }
    json.insert(QStringLiteral("differs_from_pc"), ClockDiffersFromPc(clock, pcOffsetSeconds));
    return json;
}

}  // namespace kestrel::archive
