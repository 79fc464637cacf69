#pragma once
// ExportRecords: what the record history shows, as a tab-separated RDN file.

#include "export/export_file.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace kestrel {

struct ApplicationState;
class DataDirectory;
class Frontend;
class RecordHistoryModel;

// "RDN_" + serial + ".tab" in EXPORT_RDN.
QString ProposedRecordExportPath(const ApplicationState& state, const DataDirectory& dataDirectory);

// Every field followed by a TAB, CR LF between lines and none after the last.
// CRs in a field become spaces; in the time column "/" and "-" become ".";
// a method cell of "-", "0" or "1" is written as "2".
QString RecordExportText(const QList<QStringList>& lines);

// Writes the history's header and rows to path (empty: the dialog was
// cancelled). An existing file is replaced after a Yes to the overwrite
// question, or at once when force is set.
ExportOutcome ExportRecords(const ApplicationState& state, Frontend& frontend,
                            const RecordHistoryModel& model, const QString& path, bool force = false);

}  // namespace kestrel
