#include "views/ui/zoomable_chart_view.h"

#include "shell/application_state.h"
#include "views/ui/chart_parts.h"
#include "views/ui/chart_scaling.h"

#include <QCategoryAxis>
#include <QWheelEvent>

#include <cstdlib>

namespace kestrel {

namespace {

constexpr int kZoomDivisions = 5;

// Printf formats cannot put a space before the exponent, so the zoomed axis
// carries its labels as categories placed on the tick values.
QCategoryAxis* NewZoomedAxis(double max)
{
    auto* axis = new QCategoryAxis;
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    for (int i = 0; i <= kZoomDivisions; ++i) {
        const double value = max * i / kZoomDivisions;
        axis->append(ScientificLabel(value), value);
    }
    return axis;
}

// The new axis takes the old one's place, name, title and grid colour.
void ReplaceAxis(QChart* chart, QValueAxis* old, QValueAxis* replacement)
{
    replacement->setObjectName(old->objectName());
    const QString title = old->titleText();
    const QColor grid = old->gridLineColor();
    QList<QAbstractSeries*> attached;
    const QList<QAbstractSeries*> series = chart->series();
    for (QAbstractSeries* s : series) {
        if (s->attachedAxes().contains(old)) {
            s->detachAxis(old);
            attached << s;
        }
    }
    chart->removeAxis(old);
    delete old;
    chart->addAxis(replacement, Qt::AlignLeft);
    replacement->setTitleText(title);
    replacement->setGridLineColor(grid);
    for (QAbstractSeries* s : attached)
        s->attachAxis(replacement);
}

}  // namespace

void ZoomValueAxis(QChart* chart, double& valueAxisMax, int rotation)
{
    valueAxisMax *= rotation > 0 ? 2.0 : 0.5;
    QValueAxis* old = FirstValueAxis(chart);
    if (!old)
        return;
    QCategoryAxis* zoomed = NewZoomedAxis(valueAxisMax);
    ReplaceAxis(chart, old, zoomed);
    zoomed->setRange(0, valueAxisMax);
}

ZoomableChartView::ZoomableChartView(ApplicationState& state, QWidget* parent)
    : QChartView(new QChart, parent), state_(state)
{
    setRenderHint(QPainter::Antialiasing);
    chart()->setAnimationOptions(QChart::NoAnimation);
    chart()->legend()->setAlignment(Qt::AlignBottom);
}

void ZoomableChartView::ZoomValueAxis(int rotation)
{
    kestrel::ZoomValueAxis(chart(), state_.ValueAxisMax, rotation);
}

void ZoomableChartView::wheelEvent(QWheelEvent* event)
{
    const int notches = notches_.Take(event->angleDelta().y());
    for (int i = 0; i < std::abs(notches); ++i)
        ZoomValueAxis(notches);
    event->accept();
}

}  // namespace kestrel
