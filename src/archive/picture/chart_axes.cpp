#include "archive/picture/chart_axes.h"

#include <cmath>

namespace kestrel::picture {

ValueAxis NiceAxis(double low, double high, int ticks)
{
    if (!(high > low)) {
        const double pad = std::max(1.0, std::abs(low) * 0.1);
        low -= pad;
        high += pad;
    }
    const double raw = (high - low) / ticks;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    double step = 10 * power;
    for (double m : {1.0, 2.0, 5.0}) {
        if (m * power >= raw) {
            step = m * power;
            break;
        }
    }
    return {std::floor(low / step) * step, std::ceil(high / step) * step, step};
}

namespace {

constexpr qint64 kHour = 3600, kDay = 24 * kHour;

QDateTime StartOfDay(const QDateTime& t)
{
    return QDateTime(t.date(), QTime(0, 0), t.timeSpec(), t.offsetFromUtc());
}

QVector<TimeTick> MonthTicks(const QDateTime& from, const QDateTime& to, int maxTicks)
{
    const qint64 months = std::max<qint64>(1, from.daysTo(to) / 30);
    const int every = int(std::max<qint64>(1, (months + maxTicks - 1) / maxTicks));
    QDateTime t = StartOfDay(from);
    t = t.addDays(1 - t.date().day());
    QVector<TimeTick> ticks;
    for (; t <= to; t = t.addMonths(every)) {
        if (t >= from)
            ticks.append({t, t.toString(QStringLiteral("yyyy-MM"))});
    }
    return ticks;
}

}  // namespace

QVector<TimeTick> TimeTicks(const QDateTime& from, const QDateTime& to, int maxTicks)
{
    const qint64 span = std::max<qint64>(1, from.secsTo(to));
    static const qint64 steps[] = {600, 1800, kHour, 3 * kHour, 6 * kHour, 12 * kHour, kDay, 2 * kDay, 7 * kDay, 14 * kDay};
    qint64 step = 0;
    for (qint64 s : steps) {
        if (span / s <= maxTicks) {
            step = s;
            break;
        }
    }
    if (step == 0)
        return MonthTicks(from, to, maxTicks);
    const QString format = step >= kDay ? QStringLiteral("yyyy-MM-dd") : QStringLiteral("MM-dd HH:mm");
    QDateTime t = StartOfDay(from);
    if (step == 7 * kDay || step == 14 * kDay)
        t = t.addDays(1 - t.date().dayOfWeek());  // weeks start on Monday
    QVector<TimeTick> ticks;
    for (; t <= to; t = t.addSecs(step)) {
        if (t >= from)
            ticks.append({t, t.toString(format)});
    }
    return ticks;
}

}  // namespace kestrel::picture
