#include "views/ui/spectrum_chart_view.h"

#include "shell/application_state.h"
#include "shell/frontend.h"
#include "shell/string_table.h"
#include "views/spectrum_list.h"
#include "views/spectrum_list_model.h"
#include "archive/picture/spectrum_chart.h"
#include "views/ui/chart_drawing.h"
#include "views/ui/chart_image_saver.h"
#include "views/ui/chart_parts.h"

#include <QLineSeries>
#include <QScatterSeries>
#include <QValueAxis>
#include <QXYSeries>

namespace kestrel {

namespace {

const QString kEnergyNote = QStringLiteral("  ( cca 0 - 10 MeV; interval 0,1 MeV )");
const QString kTitle = QStringLiteral("kestrelGAUGE");
const QColor kLightRed(255, 0, 0);
constexpr double kMarkerSize = 5;
constexpr double kLineWidth = 2;
constexpr double kStoredMax = 300;
constexpr double kLiveMax = 255;
constexpr int kCountDivisions = 6;

const std::array<QColor, kMostSpectraDrawn> kPalette = {
    QColor(0, 0, 128),   QColor(0, 128, 0),   QColor(0, 128, 128), QColor(128, 0, 0),   QColor(128, 0, 128),
    QColor(128, 128, 0), QColor(192, 192, 192), QColor(128, 128, 128), QColor(0, 0, 255), QColor(0, 255, 0),
    QColor(0, 255, 255), QColor(255, 0, 0),   QColor(255, 0, 255), QColor(255, 255, 0)};

template <class Counts>
QList<QPointF> ChannelPoints(const Counts& counts)
{
    QList<QPointF> points;
    points.reserve(kSpectrumChannels);
    for (int c = 1; c <= kSpectrumChannels; ++c)
        points << QPointF(c, counts[size_t(c - 1)]);
    return points;
}

}  // namespace

QColor SpectrumColour(int k)
{
    return k >= 1 && k <= kMostSpectraDrawn ? kPalette[size_t(k - 1)] : QColor();
}

SpectrumChartView::SpectrumChartView(ApplicationState& state, Frontend& frontend, const SpectrumListModel& list,
                                     QWidget* parent)
    : ZoomableChartView(state, parent), frontend_(frontend), list_(list)
{
    setObjectName(QStringLiteral("ecGraph3"));
    // Up to fourteen spectra named by their twelve-digit times: in one row
    // under the chart the names would be cut short, beside it they fit.
    chart()->legend()->setAlignment(Qt::AlignRight);
    imageSaver_ = new ChartImageSaver(this, state, [this] { return DrawingOfChart(*chart()); });
}

SpectrumChartView::Axes SpectrumChartView::StartSpectrumChart(int titleString)
{
    QChart* c = chart();
    ClearChart(c);
    SetChartTitle(c, ChartText(titleString, state_.LanguageIndex) + kEnergyNote, 11);
    SetChartBackgrounds(c, Qt::white, Qt::white);
    QValueAxis* y = AddValueAxis(c, Qt::AlignLeft, QStringLiteral("N (Imp)"), QStringLiteral("ValueAxis"));
    QValueAxis* x = AddValueAxis(c, Qt::AlignBottom, ChartText(53, state_.LanguageIndex), QStringLiteral("XAxis"));
    SetAxisScale(x, {0, 100, 5, 10});
    return {x, y};
}

void SpectrumChartView::FinishSpectrumChart(QValueAxis* y, double max)
{
    state_.ValueAxisMax = max;
    SetAxisScale(y, {0, max, kCountDivisions, 0});
}

void SpectrumChartView::DrawStoredSpectra()
{
    const Axes axes = StartSpectrumChart(42);
    const QList<int> ticked = list_.CheckedRows();
    if (ticked.isEmpty()) {
        frontend_.showMessage(LocalText(43, state_.LanguageIndex), MessageIcon::Warning, kTitle);
        return;
    }
    const bool alone = ticked.size() == 1;
    for (int k = 1; k <= kMostSpectraDrawn && k <= ticked.size(); ++k)
        AddStoredSpectrum(ticked[k - 1], k, alone, axes);
    FinishSpectrumChart(axes.y, kStoredMax);
    SetAxisScale(axes.x, {0, 100, 5, 10});
}

void SpectrumChartView::AddStoredSpectrum(int row, int k, bool alone, const Axes& axes)
{
    const QString name = list_.ItemText(row);
    const QList<QPointF> points = ChannelPoints(SpectrumCounts(state_.SpectrumTexts.value(row)));
    if (alone)
        AddMarkerSeries(chart(), name, SpectrumColour(k), kMarkerSize, axes.x, axes.y)->replace(points);
    else
        AddLineSeries(chart(), name, SpectrumColour(k), kLineWidth, axes.x, axes.y)->replace(points);
}

void SpectrumChartView::DrawLiveSpectrum()
{
    const Axes axes = StartSpectrumChart(73);
    const QString name = QStringLiteral("Live spectrum T = %1 (s)").arg(state_.SpectrumDuration);
    AddMarkerSeries(chart(), name, kLightRed, kMarkerSize, axes.x, axes.y)
        ->replace(ChannelPoints(state_.LastSpectrum.channels));
    FinishSpectrumChart(axes.y, kLiveMax);
    SetAxisScale(axes.x, {0, 100, 5, 10});
}

void SpectrumChartView::ResetSpectrumChart()
{
    QChart* c = chart();
    ClearChart(c);
    SetChartTitle(c, ChartText(42, state_.LanguageIndex), 11);
    SetChartBackgrounds(c, Qt::white, Qt::white);
    QValueAxis* x = AddValueAxis(c, Qt::AlignBottom, QStringLiteral(" "), QStringLiteral("XAxis"));
    QValueAxis* y = AddValueAxis(c, Qt::AlignLeft, QStringLiteral("(Imp)"), QStringLiteral("ValueAxis"));
    AddLineSeries(c, QStringLiteral("Spec"), kLightRed, kLineWidth, x, y);
    SetAxisScale(x, {1, 100, 5, 10});
    SetAxisScale(y, {0, kStoredMax, kCountDivisions, 0});
}

}  // namespace kestrel
