#pragma once
// The loaded record history as the report takes it.

#include "archive/archive_types.h"

#include <QVector>

namespace kestrel {

class RecordHistoryModel;

// The first `rows` rows of the history as records in the PC's local time;
// rows without a time are left out.
QVector<archive::ArchivedRecord> HistoryRecords(const RecordHistoryModel& history, int rows);

}  // namespace kestrel
