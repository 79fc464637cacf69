#include "views/ui/chart_drawing.h"

#include <QAbstractAxis>
#include <QCategoryAxis>
#include <QChart>
#include <QFontMetricsF>
#include <QLegend>
#include <QLegendMarker>
#include <QScatterSeries>
#include <QValueAxis>
#include <QXYSeries>

#include <algorithm>
#include <cmath>
#include <optional>

namespace kestrel {

namespace {

constexpr double kTickLength = 4;
constexpr double kLabelGap = 3;
constexpr double kMarkerHalf = 1.5;

// A font of the screen in the picture's units (pixels).
double TextSize(const QFont& font)
{
    return font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 96.0 / 72.0;
}

// The part of segment a-b inside the rectangle (Liang-Barsky), if any.
std::optional<std::pair<QPointF, QPointF>> Clipped(QPointF a, QPointF b, const QRectF& box)
{
    double t0 = 0, t1 = 1;
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    const double p[] = {-dx, dx, -dy, dy};
    const double q[] = {a.x() - box.left(), box.right() - a.x(), a.y() - box.top(), box.bottom() - a.y()};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0)
                return std::nullopt;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return std::nullopt;
    }
    return std::make_pair(QPointF(a.x() + t0 * dx, a.y() + t0 * dy), QPointF(a.x() + t1 * dx, a.y() + t1 * dy));
}

void DrawLineSeries(picture::Drawing& d, QChart& chart, QXYSeries& series, const QRectF& plot)
{
    const QColor colour = series.pen().color();
    const double width = std::max(1.0, series.pen().widthF());
    const QList<QPointF> points = series.points();
    QVector<QPointF> run;
    for (qsizetype i = 1; i < points.size(); ++i) {
        const auto part = Clipped(chart.mapToPosition(points[i - 1], &series), chart.mapToPosition(points[i], &series), plot);
        if (!part) {
            if (run.size() > 1)
                d.Polyline(run, colour, width);
            run.clear();
            continue;
        }
        if (run.isEmpty() || run.last() != part->first) {
            if (run.size() > 1)
                d.Polyline(run, colour, width);
            run = {part->first};
        }
        run << part->second;
    }
    if (run.size() > 1)
        d.Polyline(run, colour, width);
}

void DrawScatterSeries(picture::Drawing& d, QChart& chart, QScatterSeries& series, const QRectF& plot)
{
    const QColor colour = series.color();
    const double half = std::max(kMarkerHalf, series.markerSize() / 2);
    for (const QPointF& point : series.points()) {
        const QPointF at = chart.mapToPosition(point, &series);
        if (plot.contains(at))
            d.Rect(QRectF(at.x() - half, at.y() - half, 2 * half, 2 * half), colour, colour);
    }
}

QString TickText(const QValueAxis& axis, double value)
{
    QString format = axis.labelFormat();
    if (format.isEmpty())
        format = QStringLiteral("%g");
    return QString::asprintf(format.toLatin1().constData(), value);
}

struct Tick {
    double value;
    QString label;
};

// The ticks as the axis draws them: its categories where it has them (the
// zoomed axis), else its tick count spread over its range.
QVector<Tick> TicksOf(const QValueAxis& axis)
{
    QVector<Tick> ticks;
    // categoriesLabels() only reads, but is not declared const.
    if (auto* categories = qobject_cast<QCategoryAxis*>(const_cast<QValueAxis*>(&axis))) {
        for (const QString& label : categories->categoriesLabels()) {
            const double value = categories->endValue(label);
            if (value >= axis.min() && value <= axis.max())
                ticks.append({value, label});
        }
        return ticks;
    }
    const int count = std::max(2, axis.tickCount());
    for (int i = 0; i < count; ++i) {
        const double value = axis.min() + double(i) / (count - 1) * (axis.max() - axis.min());
        ticks.append({value, TickText(axis, value)});
    }
    return ticks;
}

void DrawValueAxis(picture::Drawing& d, const QValueAxis& axis, const QRectF& plot)
{
    const bool vertical = axis.orientation() == Qt::Vertical;
    const bool right = axis.alignment() == Qt::AlignRight;
    const QColor grid = axis.gridLinePen().color();
    const QColor text = axis.labelsBrush().color();
    const double size = TextSize(axis.labelsFont());
    const double span = axis.max() - axis.min();
    for (const Tick& tick : TicksOf(axis)) {
        const double share = span > 0 ? (tick.value - axis.min()) / span : 0;
        if (vertical) {
            const double y = plot.bottom() - share * plot.height();
            if (axis.isGridLineVisible())
                d.Line({plot.left(), y}, {plot.right(), y}, grid);
            const double x = right ? plot.right() : plot.left();
            d.Line({x, y}, {right ? x + kTickLength : x - kTickLength, y}, text);
            if (axis.labelsVisible())
                d.Text(tick.label, {right ? x + kTickLength + kLabelGap : x - kTickLength - kLabelGap, y + size / 3},
                       size, text, right ? picture::TextAnchor::Start : picture::TextAnchor::End);
        } else {
            const double x = plot.left() + share * plot.width();
            if (axis.isGridLineVisible())
                d.Line({x, plot.top()}, {x, plot.bottom()}, grid);
            d.Line({x, plot.bottom()}, {x, plot.bottom() + kTickLength}, text);
            if (axis.labelsVisible())
                d.Text(tick.label, {x, plot.bottom() + kTickLength + kLabelGap + size}, size, text,
                       picture::TextAnchor::Middle);
        }
    }
    if (axis.titleText().isEmpty() || !axis.isTitleVisible())
        return;
    const double titleSize = TextSize(axis.titleFont());
    const QColor titleColour = axis.titleBrush().color();
    if (!vertical) {
        d.Text(axis.titleText(), {plot.center().x(), plot.bottom() + kTickLength + 2 * kLabelGap + size + titleSize * 1.2},
               titleSize, titleColour, picture::TextAnchor::Middle, axis.titleFont().bold());
        return;
    }
    double widest = 0;
    for (const Tick& tick : TicksOf(axis))
        widest = std::max(widest, QFontMetricsF(axis.labelsFont()).horizontalAdvance(tick.label));
    const double labelRoom = widest + 2 * kLabelGap;
    const double x = right ? plot.right() + kTickLength + labelRoom + titleSize : plot.left() - kTickLength - labelRoom - titleSize / 2;
    d.Text(axis.titleText(), {x, plot.center().y()}, titleSize, titleColour, picture::TextAnchor::Middle,
           axis.titleFont().bold(), -90);
}

void DrawLegend(picture::Drawing& d, QChart& chart)
{
    QLegend* legend = chart.legend();
    if (!legend || !legend->isVisible())
        return;
    const QRectF box = legend->geometry();
    const double size = TextSize(legend->font());
    const QColor text = legend->labelColor();
    QFontMetricsF metrics(legend->font());
    double width = 0;
    QList<QLegendMarker*> shown;
    for (QLegendMarker* marker : legend->markers()) {
        if (marker->isVisible() && marker->series()->isVisible()) {
            shown << marker;
            width += size * 1.5 + metrics.horizontalAdvance(marker->label()) + size;
        }
    }
    // A legend beside the chart lists its entries one under the other.
    const bool column = legend->alignment() & (Qt::AlignLeft | Qt::AlignRight);
    double x = column ? box.left() : box.center().x() - width / 2;
    double y = column ? box.top() + size : box.center().y();
    for (QLegendMarker* marker : shown) {
        const QColor colour = marker->brush().color();
        d.Rect(QRectF(x, y - size / 2, size, size), colour, colour);
        d.Text(marker->label(), {x + size * 1.5, y + size / 3}, size, text);
        if (column)
            y += size * 1.6;
        else
            x += size * 1.5 + metrics.horizontalAdvance(marker->label()) + size;
    }
}

}  // namespace

picture::Drawing DrawingOfChart(QChart& chart)
{
    picture::Drawing d;
    d.size = chart.size();
    d.background = chart.backgroundBrush().color();
    const QRectF plot = chart.plotArea();
    if (chart.isPlotAreaBackgroundVisible())
        d.Rect(plot, QColor(), chart.plotAreaBackgroundBrush().color());
    for (QAbstractAxis* axis : chart.axes()) {
        if (auto* values = qobject_cast<QValueAxis*>(axis); values && values->isVisible())
            DrawValueAxis(d, *values, plot);
    }
    for (QAbstractSeries* series : chart.series()) {
        if (!series->isVisible())
            continue;
        if (auto* scatter = qobject_cast<QScatterSeries*>(series))
            DrawScatterSeries(d, chart, *scatter, plot);
        else if (auto* line = qobject_cast<QXYSeries*>(series))
            DrawLineSeries(d, chart, *line, plot);
    }
    d.Rect(plot, Qt::black);
    if (!chart.title().isEmpty()) {
        const double size = TextSize(chart.titleFont());
        d.Text(chart.title(), {d.size.width() / 2, plot.top() / 2 + size / 3}, size, chart.titleBrush().color(),
               picture::TextAnchor::Middle, chart.titleFont().bold());
    }
    DrawLegend(d, chart);
    return d;
}

}  // namespace kestrel
