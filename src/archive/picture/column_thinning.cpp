#include "archive/picture/column_thinning.h"

#include <algorithm>

namespace kestrel::picture {

QVector<archive::ColumnExtremes> ThinToColumns(const QVector<TimedValue>& values, const QDateTime& from,
                                               const QDateTime& to, int columns)
{
    QVector<archive::ColumnExtremes> out(std::max(columns, 0));
    if (columns <= 0)
        return out;
    const qint64 start = from.toMSecsSinceEpoch();
    const double span = std::max<qint64>(1, to.toMSecsSinceEpoch() - start);
    for (const TimedValue& v : values) {
        const double position = (v.time.toMSecsSinceEpoch() - start) / span;
        if (position < 0 || position > 1)
            continue;
        archive::ColumnExtremes& c = out[std::min(columns - 1, int(position * columns))];
        if (!c.minTime.isValid() || v.value < c.min) {
            c.min = v.value;
            c.minTime = v.time;
        }
        if (!c.maxTime.isValid() || v.value > c.max) {
            c.max = v.value;
            c.maxTime = v.time;
        }
    }
    return out;
}

}  // namespace kestrel::picture
