#pragma once
// The measurement report: one or two A4 pages of real (searchable) text and
// the history chart, written with Qt's own PDF writer.

#include "archive/archive_types.h"
#include "archive/report_statistics.h"

#include <QVector>

namespace kestrel::picture {

struct ReportRequest {
    archive::ProbeIdentity probe;
    QDateTime from, to;  // the period asked for; invalid ends: the records' own
    archive::RadonMethod method = archive::RadonMethod::A;
    double referenceBqPerM3 = archive::kReferenceEuropean;
    archive::ConcentrationUnit unit = archive::ConcentrationUnit::BqPerM3;
    int language = 1;  // 0 cz, 1 en, 2 de, 3 it
    QDateTime created;  // printed on the report; now when invalid
};

// `records` in time order. False with `error` when the file cannot be written.
bool WriteReportPdf(const QVector<archive::ArchivedRecord>& records, const ReportRequest& request,
                    const QString& path, QString* error);

}  // namespace kestrel::picture
