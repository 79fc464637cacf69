#pragma once
// A long series drawn on a chart keeps, for each pixel column, its smallest
// and largest value, so a one-record peak is still drawn.

#include "archive/archive.h"
#include "archive/report_statistics.h"

#include <QVector>

namespace kestrel::picture {

struct TimedValue {
    QDateTime time;
    double value = 0;
};

// `columns` equal slices of [from, to]; a column without values has invalid times.
QVector<archive::ColumnExtremes> ThinToColumns(const QVector<TimedValue>& values, const QDateTime& from,
                                               const QDateTime& to, int columns);

// The archive's extremes (only the columns that hold values) each put in the
// column of its time, the others left empty.
QVector<archive::ColumnExtremes> PlaceInColumns(const QVector<archive::ColumnExtremes>& filled, const QDateTime& from,
                                                const QDateTime& to, int columns);

// The same, taking values one at a time, without a copy of the series.
class ColumnThinner {
public:
    ColumnThinner(const QDateTime& from, const QDateTime& to, int columns);
    void Add(qint64 utcSeconds, int offsetSeconds, double value);
    void Add(const archive::ReportSample& at, double value) { Add(at.utcSeconds, at.offsetSeconds, value); }
    // The values a thinner of the same columns took after this one's, as if
    // they had been added here in their order.
    void Merge(const ColumnThinner& later);
    QVector<archive::ColumnExtremes> Columns() const;

private:
    struct Slot {
        bool any = false;
        double min = 0, max = 0;
        qint64 minUtc = 0, maxUtc = 0;
        qint32 minOffset = 0, maxOffset = 0;
    };
    qint64 start_;
    double span_;
    QVector<Slot> slots_;
};

}  // namespace kestrel::picture
