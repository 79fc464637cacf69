#pragma once
// The loaded record history as the pictures and the report take it.

#include "archive/archive_types.h"
#include "archive/picture/drawing.h"

#include <QVector>

namespace kestrel {

struct ApplicationState;
class RecordHistoryModel;

// The first `rows` rows of the history as records in the PC's local time;
// rows without a time are left out.
QVector<archive::ArchivedRecord> HistoryRecords(const RecordHistoryModel& history, int rows);

// The history chart's values (methods A and AC, temperature, humidity) against time.
picture::Drawing HistoryPicture(const ApplicationState& state, const RecordHistoryModel& history, int rows);

}  // namespace kestrel
