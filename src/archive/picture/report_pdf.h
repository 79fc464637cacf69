#pragma once
// The measurement report: A4 pages of real (searchable) text and the
// history chart, written with Qt's own PDF writer. One measurement gives a
// report a surveyor signs (where, who, what, when, with which calibrated
// instrument, the result and what it means); several measurements of one
// building give a survey that is below only when every room is; a range of
// a probe without a measurement gives a quick look. Whatever limits a result
// stands on the first page, above the conclusion (archive/report_rules.h).

#include "archive/archive_types.h"
#include "archive/measurements.h"
#include "archive/report_rules.h"
#include "archive/report_statistics.h"

#include <QVector>

#include <optional>

namespace kestrel::picture {

struct ReportRequest {
    archive::ProbeIdentity probe;
    QDateTime from, to;  // the period asked for; invalid ends: the records' own
    archive::RadonMethod method = archive::RadonMethod::A;
    double referenceBqPerM3 = archive::kReferenceEuropean;
    archive::ConcentrationUnit unit = archive::ConcentrationUnit::BqPerM3;
    int language = 1;  // 0 cz, 1 en, 2 de, 3 it
    QDateTime created;  // printed on the report; now when invalid
    // Hours after `from` left out of every figure; negative: each
    // measurement's own (a report of measurements).
    int discardHours = 0;
    std::optional<archive::Measurement> measurement;
    // In force at `from`: the latest dated on or before it.
    std::optional<archive::Calibration> calibration;
    // Printed on every page and kept in the file's metadata; when empty, the
    // one ReportIdentifier makes of the creation time and the subjects.
    QString identifier;
    // The first dated after `from`, when none is in force.
    std::optional<archive::Calibration> laterCalibration;
};

// One measurement (or the range of a quick look) with its figures.
struct ReportRoom {
    archive::ProbeIdentity probe;
    std::optional<archive::Measurement> measurement;
    std::optional<archive::Calibration> calibration;
    std::optional<archive::Calibration> laterCalibration;
    QDateTime from, to;
    archive::ReportStatistics stats;
    QVector<archive::ReportSample> samples;  // what the chart draws
};

// The figures' options for a room of `request`: its method, reference,
// calibration and the discarded start after `from`.
archive::StatisticsOptions RoomOptions(const ReportRequest& request, const QDateTime& from);
// The room of `records` (in time order) as `request` describes it.
ReportRoom RoomOfRecords(const QVector<archive::ArchivedRecord>& records, const ReportRequest& request);

// What limits the room's result and the conclusion it may state in `unit`.
archive::Verdict VerdictOf(const ReportRoom& room, archive::ConcentrationUnit unit);

// The report's identifier: its creation time in UTC and what it is of.
QString ReportIdentifier(const QVector<ReportRoom>& rooms, const QDateTime& created);

// One room: a report; several: a survey. `request` gives the method, unit,
// reference, language and creation time. False with `error` when the file
// cannot be written. `sha256`, when given, receives the hex SHA-256 of the
// file as written.
bool WriteReportPdf(const QVector<ReportRoom>& rooms, const ReportRequest& request, const QString& path,
                    QString* error, QString* sha256 = nullptr);
// `records` in time order.
bool WriteReportPdf(const QVector<archive::ArchivedRecord>& records, const ReportRequest& request,
                    const QString& path, QString* error);

}  // namespace kestrel::picture
