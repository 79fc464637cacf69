/*
 * Turns SpectrumChartData into a Drawing: a title, an axis asked of NiceAxis for 0 up to the
 * highest count, then each series across the 96 channels, a frame and, for several series, a
 * legend. DrawSpectrumChart sets the plot area with fixed margins. DrawAxes and the series loop
 * map a value to a height with the same formula, so gridlines, bars and lines meet. A lone series
 * with `bars` set is drawn as filled bars, and any other series as a polyline through the channel
 * centres.
 */
#include "archive/picture/spectrum_chart.h"

#include "archive/picture/chart_axes.h"

#include <algorithm>

namespace kestrel::picture {

namespace {

const QColor kAxisColour(0x40, 0x40, 0x40);
const QColor kGridColour(0xdd, 0xdd, 0xdd);
constexpr double kLabelSize = 11;
constexpr int kChannels = 96;

void DrawAxes(Drawing& d, const QRectF& area, const ValueAxis& axis, const SpectrumChartData& data)
{
    // Channel numbers run 1..96, so number c is centred at (c - 0.5) widths. Channel 10 lands at
    // 9.5 widths, the centre of the tenth bar that the series loop draws at index 9. Step 0 is
    // printed and placed as channel 1, and the loop stops at 90 because 100 is past 96.
    const double channelWidth = area.width() / kChannels;
    // Channels are numbered 1..96, as the probe's spectra are shown everywhere.
    for (int channel = 0; channel <= kChannels; channel += 10) {
        const double x = area.left() + (std::max(channel, 1) - 0.5) * channelWidth;
        d.Line({x, area.bottom()}, {x, area.bottom() + 4}, kAxisColour);
        d.Text(QString::number(std::max(channel, 1)), {x, area.bottom() + 17}, kLabelSize, kAxisColour, TextAnchor::Middle);
    }
    // Half a step of slack lets the top gridline through when the repeated additions of `step`
    // land a little above `max`.
    for (double v = axis.min; v <= axis.max + axis.step / 2; v += axis.step) {
        const double y = area.bottom() - (v - axis.min) / (axis.max - axis.min) * area.height();
        d.Line({area.left(), y}, {area.right(), y}, kGridColour, 0.5);
        d.Text(QString::number(v, 'g', 6), {area.left() - 7, y + 4}, kLabelSize, kAxisColour, TextAnchor::End);
    }
    d.Text(data.xTitle, {area.center().x(), area.bottom() + 34}, kLabelSize, kAxisColour, TextAnchor::Middle);
    d.Text(data.yTitle, {area.left() - 58, area.center().y()}, kLabelSize, kAxisColour, TextAnchor::Middle, false, -90);
}

}  // namespace

namespace {

// Starting at 1 gives the axis a nonzero span for an empty or all-zero chart, so the later
// division by max - min has something to divide by.
double Highest(const SpectrumChartData& data)
{
    double top = 1;
    for (const SpectrumSeries& s : data.series)
        top = std::max(top, *std::max_element(s.counts.begin(), s.counts.end()));
    return top;
}

// Entries are 15 units apart from the top right corner. A series with no name gets no entry and
// leaves no gap.
void DrawLegend(Drawing& d, const SpectrumChartData& data, const QRectF& area)
{
    double y = area.top() + 14;
    for (const SpectrumSeries& s : data.series) {
        if (s.name.isEmpty())
            continue;
        d.Line({area.right() - 150, y - 4}, {area.right() - 130, y - 4}, s.colour, 2);
        d.Text(s.name, {area.right() - 125, y}, kLabelSize, Qt::black);
        y += 15;
    }
}

}  // namespace

Drawing DrawSpectrumChart(const SpectrumChartData& data, QSizeF size)
{
    Drawing d;
    d.size = size;
    const QRectF area(QPointF(80, 50), QPointF(size.width() - 30, size.height() - 50));
    d.Text(data.title, {size.width() / 2, 24}, 14, Qt::black, TextAnchor::Middle, true);
    const ValueAxis axis = NiceAxis(0, Highest(data));
    DrawAxes(d, area, axis, data);
    const double channelWidth = area.width() / kChannels;
    auto y = [&](double v) { return area.bottom() - (v - axis.min) / (axis.max - axis.min) * area.height(); };
    // Bars are kept for a single series only, since overlapping bars of several series would hide
    // each other.
    const bool bars = data.bars && data.series.size() == 1;
    for (const SpectrumSeries& s : data.series) {
        QVector<QPointF> line;
        for (int channel = 0; channel < kChannels; ++channel) {
            const double x = area.left() + channel * channelWidth;
            // A channel with no counts gets no bar, so no zero-height rectangles are emitted.
            if (bars && s.counts[channel] > 0)
                d.Rect(QRectF(QPointF(x + 0.5, y(s.counts[channel])), QPointF(x + channelWidth - 0.5, area.bottom())),
                       QColor(), s.colour);
            line.append({x + channelWidth / 2, y(s.counts[channel])});
        }
        if (!bars)
            d.Polyline(line, s.colour, 1.5);
    }
    d.Rect(area, kAxisColour);
    if (data.series.size() > 1)
        DrawLegend(d, data, area);
    return d;
}

}  // namespace kestrel::picture
