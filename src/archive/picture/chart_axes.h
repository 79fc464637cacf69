#pragma once
// Axis ticks for the charts: round values on value axes, whole hours, days,
// weeks or months on time axes.

#include <QDateTime>
#include <QVector>

namespace kestrel::picture {

struct ValueAxis {
    double min = 0, max = 1, step = 0.2;
};

// Covers [low, high] with about `ticks` steps of 1, 2 or 5 times a power of ten.
ValueAxis NiceAxis(double low, double high, int ticks = 5);

struct TimeTick {
    QDateTime time;
    QString label;
};

// Ticks inside [from, to], at most `maxTicks`, in the local time of `from`.
QVector<TimeTick> TimeTicks(const QDateTime& from, const QDateTime& to, int maxTicks);

}  // namespace kestrel::picture
