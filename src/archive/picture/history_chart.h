#pragma once
// The history chart as a picture: radon concentration on the left axis,
// temperature and humidity on a second axis at the right, dates below.

#include "archive/archive.h"
#include "archive/picture/drawing.h"
#include "archive/report_statistics.h"

namespace kestrel::picture {

struct HistorySeries {
    QString name;
    QColor colour;
    bool rightAxis = false;
    QVector<archive::ColumnExtremes> columns;  // one per column of the plot area
};

struct HistoryChartData {
    QDateTime from, to;
    QString title;
    QString leftTitle, rightTitle;
    QVector<HistorySeries> series;
    // The reference level in the chart's unit, drawn as a dashed line.
    std::optional<double> reference;
    // The start of the test left out of the figures, shaded; invalid: none.
    QDateTime shadeUntil;
    // Values further apart than this, with an empty column between them,
    // are a gap in the records and the line stops there; 0: always joined.
    qint64 gapSeconds = 0;
};

constexpr QSizeF kChartSize(900, 420);

QRectF HistoryPlotArea(QSizeF size);
// How many columns the series of a chart of this size should have.
int HistoryColumns(QSizeF size);

Drawing DrawHistoryChart(const HistoryChartData& data, QSizeF size = kChartSize);

// Titles and the three series (radon, temperature, humidity) without values.
HistoryChartData HistoryFrame(const QDateTime& from, const QDateTime& to, archive::RadonMethod method,
                              archive::ConcentrationUnit unit, int language);

// The chart of records over [from, to]: radon of `method` in `unit`,
// temperature and humidity, labelled in `language` (0 cz, 1 en, 2 de, 3 it).
HistoryChartData HistoryDataFromRecords(const QVector<archive::ArchivedRecord>& records, archive::RadonMethod method,
                                        archive::ConcentrationUnit unit, const QDateTime& from, const QDateTime& to,
                                        int language, QSizeF size = kChartSize);

// The same from the report's reduced records.
HistoryChartData HistoryDataFromSamples(const QVector<archive::ReportSample>& samples, archive::RadonMethod method,
                                        archive::ConcentrationUnit unit, const QDateTime& from, const QDateTime& to,
                                        int language, QSizeF size = kChartSize);

}  // namespace kestrel::picture
