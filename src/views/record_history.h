#pragma once
// ShowRecordHistory: the stored records whose ID_Z lies between the history's
// From and To fields, into the history model and the chart's point table.

#include "views/record_history_model.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace kestrel {

struct ApplicationState;
class DataDirectory;
class Frontend;

// The most records one query shows.
constexpr int kHistoryRowLimit = 20000;

struct HistoryResult {
    bool queried = false;         // false: entry 1 of the probe list has no serial
    int rowsShown = 0;            // the chart draws this many points
    bool tooManyRecords = false;  // the To field turns white on light red
    QString errorText;            // an engine failure, also on the link status line
};

// Reads HistoryFromText / HistoryToText, queries the current probe's file and
// leaves the rows in the model, the chart values in HistoryPoints (index
// j - 1 for grid row j, HistoryRowLimit entries, 0 where nothing was found),
// the new field texts in HistoryFromText / HistoryToText and the outcome on
// the link status line.
HistoryResult ShowRecordHistory(ApplicationState& state, Frontend& frontend,
                                const DataDirectory& dataDirectory, RecordHistoryModel& model);

// The header and the rows as cell texts, row 0 being the header.
QList<QStringList> HistoryAsText(const RecordHistoryModel& model);

}  // namespace kestrel
