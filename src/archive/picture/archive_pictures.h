#pragma once
// Charts and the report drawn straight from the archive, for the command
// line and the desktop program alike.

#include "archive/archive.h"
#include "archive/measurements.h"
#include "archive/picture/drawing.h"
#include "archive/picture/column_thinning.h"
#include "archive/picture/history_chart.h"
#include "archive/picture/report_pdf.h"

namespace kestrel::picture {

struct ChartRequest {
    QString serial;
    archive::TimeRange range;  // open ends: the probe's first or last record
    archive::RadonMethod method = archive::RadonMethod::A;
    archive::ConcentrationUnit unit = archive::ConcentrationUnit::BqPerM3;
    int language = 1;
};

// The range with open ends closed by the probe's first and last record;
// false with `error` when the archive holds no such probe.
bool ResolveRange(archive::Archive& archive, const QString& serial, archive::TimeRange* range,
                  archive::ProbeIdentity* identity, QString* error);

// The method a chart or report of the range gives: the one asked for, or
// the one the range's records carry. False with `error` when the range holds
// no record of the method asked for (a figure of it would be invented).
bool ResolveMethod(archive::Archive& archive, const QString& serial, const archive::TimeRange& range,
                   std::optional<archive::RadonMethod> asked, archive::RadonMethod* method, QString* error);

// The three series of a chart, radon of both methods (so the method can be
// chosen after), thinned to its columns in one pass over the archive's index.
struct ThinnedHistory {
    ThinnedHistory(const archive::TimeRange& range, int columns, archive::ConcentrationUnit unit);
    void Add(const archive::RecordValues& record);
    // The records that follow this one's, as if added here in their order.
    void Merge(const ThinnedHistory& later);

    ColumnThinner a, ac, temperature, humidity;
    archive::ConcentrationUnit unit;
    archive::MethodCounts counts;
};

// How many connections read a chart's records at once: one per core.
int HistoryReaders();

// Fills a fresh `thinned` with the probe's records in the range; `readers`
// above 1 read a slice of time each on connections of their own at once,
// 1 reads on the archive's own connection. False with `error` when the
// archive cannot be read.
bool ThinHistory(archive::Archive& archive, const QString& serial, const archive::TimeRange& range, int readers,
                 ThinnedHistory* thinned, QString* error);

// The history chart thinned to its columns by the archive itself.
bool ArchiveHistoryChart(archive::Archive& archive, const ChartRequest& request, Drawing* drawing, QString* error,
                         QSizeF size = kChartSize);
// The sum of the spectra in the range, channel by channel.
bool ArchiveSpectrumChart(archive::Archive& archive, const ChartRequest& request, Drawing* drawing, QString* error);
// The chart with what a report shows on it: the reference level as a line
// and the discarded start shaded.
struct ChartMarks {
    std::optional<double> referenceBqPerM3;
    QDateTime shadeUntil;
};
bool ArchiveHistoryChart(archive::Archive& archive, const ChartRequest& request, const ChartMarks& marks,
                         Drawing* drawing, QString* error, QSizeF size = kChartSize);
// The method asked for, or (none asked) the one the range's records carry;
// a method the range does not hold sets `wrongMethod` (nothing is drawn).
bool ArchiveHistoryChart(archive::Archive& archive, const ChartRequest& request,
                         std::optional<archive::RadonMethod> asked, const ChartMarks& marks, Drawing* drawing,
                         QString* error, bool* wrongMethod, QSizeF size = kChartSize);

enum class ReportOutcome { Written, NoRecords, Failed };

// A quick look at a range: `report`'s probe and period are taken from `request`.
ReportOutcome ArchiveReport(archive::Archive& archive, const ChartRequest& request, ReportRequest report,
                            const QString& path, QString* error);
// One measurement, or several as a survey. `report.method` holds for every
// room when `sameMethod`; otherwise each room takes the one its records carry.
// Each probe's calibration in force when its measurement began is shown and
// widens the interval; a quick look takes the one in force at its range's start.
ReportOutcome ArchiveMeasurementReport(archive::Archive& archive, const QVector<archive::Measurement>& measurements,
                                       ReportRequest report, bool sameMethod, const QString& path, QString* error);

}  // namespace kestrel::picture
