#include "archive/picture/column_thinning.h"

#include <algorithm>

namespace kestrel::picture {

namespace {

// The column [from, to] puts a time in, or -1 outside.
int ColumnOf(const QDateTime& time, qint64 start, double span, int columns)
{
    const double position = (time.toMSecsSinceEpoch() - start) / span;
    if (position < 0 || position > 1)
        return -1;
    return std::min(columns - 1, int(position * columns));
}

}  // namespace

QVector<archive::ColumnExtremes> PlaceInColumns(const QVector<archive::ColumnExtremes>& filled, const QDateTime& from,
                                                const QDateTime& to, int columns)
{
    QVector<archive::ColumnExtremes> out(std::max(columns, 0));
    const qint64 start = from.toMSecsSinceEpoch();
    const double span = std::max<qint64>(1, to.toMSecsSinceEpoch() - start);
    for (const archive::ColumnExtremes& c : filled) {
        const int column = columns > 0 ? ColumnOf(std::min(c.minTime, c.maxTime), start, span, columns) : -1;
        if (column < 0)
            continue;
        archive::ColumnExtremes& into = out[column];
        // Two of the archive's slots may round into one column: keep both extremes.
        if (!into.minTime.isValid() || c.min < into.min)
            into.min = c.min, into.minTime = c.minTime;
        if (!into.maxTime.isValid() || c.max > into.max)
            into.max = c.max, into.maxTime = c.maxTime;
    }
    return out;
}

QVector<archive::ColumnExtremes> ThinToColumns(const QVector<TimedValue>& values, const QDateTime& from,
                                               const QDateTime& to, int columns)
{
    QVector<archive::ColumnExtremes> out(std::max(columns, 0));
    if (columns <= 0)
        return out;
    const qint64 start = from.toMSecsSinceEpoch();
    const double span = std::max<qint64>(1, to.toMSecsSinceEpoch() - start);
    for (const TimedValue& v : values) {
        const int column = ColumnOf(v.time, start, span, columns);
        if (column < 0)
            continue;
        archive::ColumnExtremes& c = out[column];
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

ColumnThinner::ColumnThinner(const QDateTime& from, const QDateTime& to, int columns)
    : start_(from.toSecsSinceEpoch()), span_(double(std::max<qint64>(1, from.secsTo(to)))), slots_(std::max(columns, 0))
{
}

void ColumnThinner::Add(qint64 utcSeconds, int offsetSeconds, double value)
{
    const double position = (utcSeconds - start_) / span_;
    if (slots_.isEmpty() || position < 0 || position > 1)
        return;
    Slot& slot = slots_[std::min<qsizetype>(slots_.size() - 1, qsizetype(position * slots_.size()))];
    if (!slot.any || value < slot.min)
        slot.min = value, slot.minUtc = utcSeconds, slot.minOffset = offsetSeconds;
    if (!slot.any || value > slot.max)
        slot.max = value, slot.maxUtc = utcSeconds, slot.maxOffset = offsetSeconds;
    slot.any = true;
}

void ColumnThinner::Merge(const ColumnThinner& later)
{
    for (qsizetype i = 0; i < std::min(slots_.size(), later.slots_.size()); ++i) {
        const Slot& next = later.slots_[i];
        if (!next.any)
            continue;
        Slot& slot = slots_[i];
        // A later value equal to an extreme is not the first of it: kept out, as Add keeps it.
        if (!slot.any || next.min < slot.min)
            slot.min = next.min, slot.minUtc = next.minUtc, slot.minOffset = next.minOffset;
        if (!slot.any || next.max > slot.max)
            slot.max = next.max, slot.maxUtc = next.maxUtc, slot.maxOffset = next.maxOffset;
        slot.any = true;
    }
}

QVector<archive::ColumnExtremes> ColumnThinner::Columns() const
{
    QVector<archive::ColumnExtremes> out(slots_.size());
    for (qsizetype i = 0; i < slots_.size(); ++i) {
        const Slot& slot = slots_[i];
        if (!slot.any)
            continue;
        out[i].min = slot.min;
        out[i].max = slot.max;
        out[i].minTime = QDateTime::fromSecsSinceEpoch(slot.minUtc, Qt::OffsetFromUTC, slot.minOffset);
        out[i].maxTime = QDateTime::fromSecsSinceEpoch(slot.maxUtc, Qt::OffsetFromUTC, slot.maxOffset);
    }
    return out;
}

}  // namespace kestrel::picture
