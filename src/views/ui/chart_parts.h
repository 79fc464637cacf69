#pragma once
// The pieces every chart of the program is built from: titles, backgrounds,
// value axes with a fixed number of divisions, line and marker series. The
// charts are cleared and refilled in place, so a view keeps its one QChart.

#include <QColor>
#include <QList>
#include <QPointF>
#include <QString>

#include <cstdint>

class QAbstractAxis;
class QAbstractSeries;
class QChart;
class QLineSeries;
class QScatterSeries;
class QValueAxis;
class QXYSeries;

namespace kestrel {

// Grid lines of every axis.
inline const QColor kGridGrey(211, 211, 211);
// Whole numbers, the "#0" of the axis labels.
inline constexpr const char* kWholeNumberLabels = "%.0f";

// A string of the table as a chart shows it: one line, no trailing break.
QString ChartText(int number, int16_t languageIndex);

// No series and no axis shown. Value axes are hidden and kept for the next
// drawing to take up again: a value axis removed from a chart whose view is
// not on screen leaves its grid and labels painted behind.
void ClearChart(QChart* chart);
void SetChartTitle(QChart* chart, const QString& title, int pointSize);
// The plotting area and the frame around it.
void SetChartBackgrounds(QChart* chart, const QColor& plotArea, const QColor& frame);

struct AxisScale {
    double min = 0;
    double max = 100;
    int divisions = 5;
    int minorDivisions = 0;  // within each division; 0 or 1: none
};

// A value axis shown at the given side (the hidden one of that name taken up
// again, or a new one) with its labels shown, its grid lines grey unless the
// chart's theme is to draw them.
QValueAxis* AddValueAxis(QChart* chart, Qt::Alignment side, const QString& title, const QString& name,
                         bool greyGrid = true);
void SetAxisScale(QValueAxis* axis, const AxisScale& scale, const char* labelFormat = kWholeNumberLabels);

// Series are added to the chart and attached to both axes.
QLineSeries* AddLineSeries(QChart* chart, const QString& name, const QColor& colour, double width,
                           QAbstractAxis* x, QAbstractAxis* y);
QScatterSeries* AddMarkerSeries(QChart* chart, const QString& name, const QColor& colour, double size,
                                QAbstractAxis* x, QAbstractAxis* y);

// The vertical axis on the left: the one the wheel zooms.
QValueAxis* FirstValueAxis(const QChart* chart);

}  // namespace kestrel
