#pragma once
// A long range of records read by several connections at once, one slice of
// time each: a year of one-minute records is mostly the database engine's
// work of walking the index, which one thread does at the speed of one core.

#include "archive/archive_types.h"

#include <QString>
#include <QVector>

#include <functional>
#include <utility>

class QSqlQuery;

namespace kestrel::archive {

class Archive;

using RecordValuesVisitor = std::function<bool(const RecordValues&)>;

// The columns of the index a RecordValues is read from, and the row made one.
extern const char* const kRecordValuesColumns;
RecordValues RecordValuesOfRow(const QSqlQuery& query);

// The bounds of a range as whole UTC seconds (items are whole seconds); an
// open end is the smallest or largest there is.
std::pair<qint64, qint64> UtcBounds(const TimeRange& range);

// [from, to] (whole UTC seconds) cut into at most `count` consecutive slices
// of nearly equal length, in time order; none when to < from.
QVector<std::pair<qint64, qint64>> TimeSlices(qint64 from, qint64 to, int count);

// The records' values of the range, as ForEachRecordValues gives them, read
// in TimeSlices(range, visitors.size()): slice i on a read-only connection of
// its own, in a thread of its own, handed to visitors[i] (so the visitors run
// at the same time and must not share what they change). A time falls in one
// slice, and every record of it with it, so the slices one after the other
// are the records in the one reader's order. Each slice reads what is
// committed when it starts. False with `error` when a slice cannot be read;
// a visitor returning false ends its own slice.
bool ForEachRecordValuesInSlices(Archive& archive, const QString& serial, const TimeRange& range,
                                 const QVector<RecordValuesVisitor>& visitors, QString* error);

}  // namespace kestrel::archive
