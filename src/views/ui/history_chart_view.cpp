#include "views/ui/history_chart_view.h"

#include "shell/application_state.h"
#include "shell/text_helpers.h"
#include "widgets/colours.h"
#include "views/record_history_model.h"
#include "views/ui/chart_image_saver.h"
#include "views/ui/chart_parts.h"
#include "views/ui/chart_drawing.h"
#include "views/ui/chart_scaling.h"

#include <QLineSeries>
#include <QValueAxis>

#include <algorithm>

namespace kestrel {

namespace {

constexpr double kSeriesWidth = 1.5;
constexpr int kTemperatureColumn = 8;
constexpr int kHumidityColumn = 9;
// The extremes the temperature / humidity search starts from.
constexpr double kClimateMinStart = 50;
constexpr double kClimateMaxStart = -50;
constexpr double kClimateMargin = 5;
const QString kConcentrationTitle = QStringLiteral("( Bq / m3 )");

struct Extremes {
    double min;
    double max;
    void Add(double value)
    {
        min = std::min(min, value);
        max = std::max(max, value);
    }
};

}  // namespace

HistoryChartView::HistoryChartView(ApplicationState& state, const RecordHistoryModel& history, QWidget* parent)
    : ZoomableChartView(state, parent), history_(history)
{
    setObjectName(QStringLiteral("ecGraph1"));
    imageSaver_ = new ChartImageSaver(this, state, [this] { return DrawingOfChart(*chart()); });
}

void HistoryChartView::DrawHistoryChart(int rowCount)
{
    if (rowCount <= 0)
        return;
    rowsDrawn_ = rowCount;
    QChart* c = chart();
    ClearChart(c);
    SetChartTitle(c, ChartText(39, state_.LanguageIndex), 12);
    SetChartBackgrounds(c, FromBgr(state_.ColorBG), Qt::white);
    QValueAxis* x = AddValueAxis(c, Qt::AlignBottom, ChartText(62, state_.LanguageIndex), QStringLiteral("XAxis"));
    AddConcentrationSeries(x, rowCount);
    if (!WindowMinimised() && (state_.ShowSeriesT || state_.ShowSeriesH))
        AddClimateSeries(x, rowCount);
    // A single record still needs an axis one unit wide to be drawn on; a
    // short history gets no more divisions than records, so no label repeats.
    const int last = std::max(rowCount, 2);
    SetAxisScale(x, {1, double(last), std::min(5, last - 1), 10});
}

QString HistoryChartView::SeriesName(const char* method) const
{
    return QString::fromLatin1(TrimTrailingNuls(state_.ProbeSerial)) + QLatin1Char(' ') + QLatin1String(method);
}

void HistoryChartView::AddConcentrationSeries(QValueAxis* x, int rowCount)
{
    QValueAxis* y = AddValueAxis(chart(), Qt::AlignLeft, kConcentrationTitle, QStringLiteral("ValueAxis"));
    QList<QPointF> ac;
    QList<QPointF> a;
    double max = 0;
    const int rows = std::min<int>(rowCount, int(state_.HistoryPoints.size()));
    for (int i = 1; i <= rows; ++i) {
        const std::array<double, 2>& point = state_.HistoryPoints[i - 1];
        if (state_.ShowSeriesAC) {
            ac << QPointF(i, point[1]);
            max = std::max(max, point[1]);
        }
        if (state_.ShowSeriesA) {
            a << QPointF(i, point[0]);
            max = std::max(max, point[0]);
        }
    }
    if (state_.ShowSeriesAC)
        AddLineSeries(chart(), SeriesName("AC"), FromBgr(state_.ColorAC), kSeriesWidth, x, y)->replace(ac);
    if (state_.ShowSeriesA)
        AddLineSeries(chart(), SeriesName("A"), FromBgr(state_.ColorA), kSeriesWidth, x, y)->replace(a);
    state_.ValueAxisMax = RoundedConcentrationMax(max);
    SetAxisScale(y, {0, state_.ValueAxisMax, 5, 0});
}

void HistoryChartView::AddClimateSeries(QValueAxis* x, int rowCount)
{
    QValueAxis* y = AddValueAxis(chart(), Qt::AlignRight, QStringLiteral("T / H"), QStringLiteral("Axis #2"));
    QList<QPointF> temperature;
    QList<QPointF> humidity;
    Extremes extremes{kClimateMinStart, kClimateMaxStart};
    for (int i = 1; i <= rowCount; ++i) {
        if (state_.ShowSeriesH) {
            humidity << QPointF(i, LeadingNumber(history_.CellText(i - 1, kHumidityColumn)));
            extremes.Add(humidity.last().y());
        }
        if (state_.ShowSeriesT) {
            temperature << QPointF(i, LeadingNumber(history_.CellText(i - 1, kTemperatureColumn)));
            extremes.Add(temperature.last().y());
        }
    }
    if (state_.ShowSeriesT)
        AddLineSeries(chart(), ChartText(5, state_.LanguageIndex), FromBgr(state_.ColorT), kSeriesWidth, x, y)
            ->replace(temperature);
    if (state_.ShowSeriesH)
        AddLineSeries(chart(), ChartText(6, state_.LanguageIndex), FromBgr(state_.ColorH), kSeriesWidth, x, y)
            ->replace(humidity);
    SetAxisScale(y, {RoundedClimateMin(extremes.min) - kClimateMargin,
                     RoundedClimateMax(extremes.max) + kClimateMargin, 4, 0});
}

void HistoryChartView::ResetHistoryChart()
{
    rowsDrawn_ = 0;
    QChart* c = chart();
    ClearChart(c);
    SetChartTitle(c, ChartText(39, state_.LanguageIndex), 11);
    QValueAxis* x = AddValueAxis(c, Qt::AlignBottom, QStringLiteral(" "), QStringLiteral("XAxis"));
    // No records, no positions: the axis keeps its grid but shows no numbers,
    // neither the last history's nor a bare 0..1.
    x->setLabelsVisible(false);
    QValueAxis* y = AddValueAxis(c, Qt::AlignLeft, kConcentrationTitle, QStringLiteral("ValueAxis"), false);
    SetAxisScale(y, {0, 100, 5, 0});
    AddLineSeries(c, QStringLiteral("Probe : ") + QString::fromLatin1(state_.ProbeSerial), QColor(255, 0, 0), 2, x, y);
    SetChartBackgrounds(c, Qt::white, Qt::white);
}

bool HistoryChartView::WindowMinimised() const
{
    return window()->isMinimized();
}

void HistoryChartView::mouseDoubleClickEvent(QMouseEvent* event)
{
    emit coloursRequested();
    QChartView::mouseDoubleClickEvent(event);
}

}  // namespace kestrel
