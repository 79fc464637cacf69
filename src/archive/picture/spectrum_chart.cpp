#include "archive/picture/spectrum_chart.h"

#include "archive/picture/chart_axes.h"

#include <algorithm>

namespace kestrel::picture {

namespace {

const QColor kAxisColour(0x40, 0x40, 0x40);
const QColor kGridColour(0xdd, 0xdd, 0xdd);
const QColor kSpectrumColour(0x1f, 0x6f, 0xb4);
constexpr double kLabelSize = 11;
constexpr int kChannels = 96;

void DrawAxes(Drawing& d, const QRectF& area, const ValueAxis& axis, const SpectrumChartData& data)
{
    const double channelWidth = area.width() / kChannels;
    for (int channel = 0; channel < kChannels; channel += 10) {
        const double x = area.left() + (channel + 0.5) * channelWidth;
        d.Line({x, area.bottom()}, {x, area.bottom() + 4}, kAxisColour);
        d.Text(QString::number(channel), {x, area.bottom() + 17}, kLabelSize, kAxisColour, TextAnchor::Middle);
    }
    for (double v = axis.min; v <= axis.max + axis.step / 2; v += axis.step) {
        const double y = area.bottom() - (v - axis.min) / (axis.max - axis.min) * area.height();
        d.Line({area.left(), y}, {area.right(), y}, kGridColour, 0.5);
        d.Text(QString::number(v, 'g', 6), {area.left() - 7, y + 4}, kLabelSize, kAxisColour, TextAnchor::End);
    }
    d.Text(data.xTitle, {area.center().x(), area.bottom() + 34}, kLabelSize, kAxisColour, TextAnchor::Middle);
    d.Text(data.yTitle, {area.left() - 58, area.center().y()}, kLabelSize, kAxisColour, TextAnchor::Middle, false, -90);
}

}  // namespace

Drawing DrawSpectrumChart(const SpectrumChartData& data, QSizeF size)
{
    Drawing d;
    d.size = size;
    const QRectF area(QPointF(80, 50), QPointF(size.width() - 30, size.height() - 50));
    d.Text(data.title, {size.width() / 2, 24}, 14, Qt::black, TextAnchor::Middle, true);
    const double top = *std::max_element(data.counts.begin(), data.counts.end());
    const ValueAxis axis = NiceAxis(0, std::max(top, 1.0));
    DrawAxes(d, area, axis, data);
    const double channelWidth = area.width() / kChannels;
    auto y = [&](double v) { return area.bottom() - (v - axis.min) / (axis.max - axis.min) * area.height(); };
    QVector<QPointF> line;
    for (int channel = 0; channel < kChannels; ++channel) {
        const double x = area.left() + channel * channelWidth;
        if (data.bars && data.counts[channel] > 0)
            d.Rect(QRectF(QPointF(x + 0.5, y(data.counts[channel])), QPointF(x + channelWidth - 0.5, area.bottom())),
                   QColor(), kSpectrumColour);
        line.append({x + channelWidth / 2, y(data.counts[channel])});
    }
    if (!data.bars)
        d.Polyline(line, kSpectrumColour, 1.5);
    d.Rect(area, kAxisColour);
    return d;
}

}  // namespace kestrel::picture
