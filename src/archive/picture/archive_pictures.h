#pragma once
// Charts and the report drawn straight from the archive, for the command
// line and the desktop program alike.

#include "archive/archive.h"
#include "archive/picture/drawing.h"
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

// The history chart thinned to its columns by the archive itself.
bool ArchiveHistoryChart(archive::Archive& archive, const ChartRequest& request, Drawing* drawing, QString* error,
                         QSizeF size = kChartSize);
// The sum of the spectra in the range, channel by channel.
bool ArchiveSpectrumChart(archive::Archive& archive, const ChartRequest& request, Drawing* drawing, QString* error);
// `report`'s probe and period are taken from `request`.
bool ArchiveReport(archive::Archive& archive, const ChartRequest& request, ReportRequest report, const QString& path,
                   QString* error);

}  // namespace kestrel::picture
