#pragma once
// A long series drawn on a chart keeps, for each pixel column, its smallest
// and largest value, so a one-record peak is still drawn.

#include "archive/archive.h"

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

}  // namespace kestrel::picture
