#include "archive/picture/history_chart.h"

#include "archive/picture/chart_axes.h"
#include "archive/picture/column_thinning.h"
#include "archive/report_texts.h"

#include <cmath>

namespace kestrel::picture {

using archive::ColumnExtremes;

namespace {

const QColor kAxisColour(0x40, 0x40, 0x40);
const QColor kGridColour(0xdd, 0xdd, 0xdd);
constexpr double kLabelSize = 11;

struct Scale {
    QRectF area;
    ValueAxis axis;
    double Y(double v) const { return area.bottom() - (v - axis.min) / (axis.max - axis.min) * area.height(); }
};

bool Extent(const HistoryChartData& data, bool right, double* low, double* high)
{
    bool any = false;
    for (const HistorySeries& s : data.series) {
        if (s.rightAxis != right)
            continue;
        for (const ColumnExtremes& c : s.columns) {
            if (!c.minTime.isValid())
                continue;
            *low = any ? std::min(*low, c.min) : c.min;
            *high = any ? std::max(*high, c.max) : c.max;
            any = true;
        }
    }
    return any;
}

Scale ScaleFor(const HistoryChartData& data, const QRectF& area, bool right)
{
    double low = 0, high = 1;
    if (Extent(data, right, &low, &high) && !right)
        low = std::min(low, 0.0);  // concentrations read against zero
    return {area, NiceAxis(low, high)};
}

void DrawValueAxis(Drawing& d, const Scale& scale, bool right, const QString& title)
{
    const double x = right ? scale.area.right() : scale.area.left();
    d.Line({x, scale.area.top()}, {x, scale.area.bottom()}, kAxisColour);
    const int decimals = scale.axis.step < 1 ? int(std::ceil(-std::log10(scale.axis.step))) : 0;
    for (double v = scale.axis.min; v <= scale.axis.max + scale.axis.step / 2; v += scale.axis.step) {
        const double y = scale.Y(v);
        if (!right)
            d.Line({scale.area.left(), y}, {scale.area.right(), y}, kGridColour, 0.5);
        d.Line({x, y}, {x + (right ? 4 : -4), y}, kAxisColour);
        d.Text(QString::number(v, 'f', decimals), {x + (right ? 7 : -7), y + 4}, kLabelSize, kAxisColour,
               right ? TextAnchor::Start : TextAnchor::End);
    }
    const double titleX = right ? scale.area.right() + 58 : scale.area.left() - 58;
    d.Text(title, {titleX, scale.area.center().y()}, kLabelSize, kAxisColour, TextAnchor::Middle, false,
           right ? 90 : -90);
}

void DrawTimeAxis(Drawing& d, const QRectF& area, const QDateTime& from, const QDateTime& to)
{
    d.Line(area.bottomLeft(), area.bottomRight(), kAxisColour);
    const double span = std::max<qint64>(1, from.secsTo(to));
    for (const TimeTick& tick : TimeTicks(from, to, std::max(2, int(area.width() / 110)))) {
        const double x = area.left() + from.secsTo(tick.time) / span * area.width();
        d.Line({x, area.top()}, {x, area.bottom()}, kGridColour, 0.5);
        d.Line({x, area.bottom()}, {x, area.bottom() + 4}, kAxisColour);
        d.Text(tick.label, {x, area.bottom() + 17}, kLabelSize, kAxisColour, TextAnchor::Middle);
    }
}

// Through every column's extremes in their time order; columns without
// values are stepped over, so a sparse series is still one line, but values
// further apart than `gapSeconds` across an empty column are a gap in the
// records: the line stops there. (Where records are denser than columns,
// every column holds one, so an empty column is always a gap.)
QVector<QVector<QPointF>> SeriesSegments(const HistorySeries& series, const Scale& scale, qint64 gapSeconds)
{
    QVector<QVector<QPointF>> segments(1);
    const double width = scale.area.width() / std::max<qsizetype>(1, series.columns.size());
    qsizetype previous = -1;
    for (qsizetype i = 0; i < series.columns.size(); ++i) {
        const ColumnExtremes& c = series.columns[i];
        if (!c.minTime.isValid())
            continue;
        const bool minFirst = c.minTime <= c.maxTime;
        if (previous >= 0 && previous < i - 1 && gapSeconds > 0) {
            const ColumnExtremes& p = series.columns[previous];
            if (std::max(p.minTime, p.maxTime).secsTo(std::min(c.minTime, c.maxTime)) > gapSeconds)
                segments.append(QVector<QPointF>());
        }
        const double x = scale.area.left() + (i + 0.5) * width;
        segments.last().append({x, scale.Y(minFirst ? c.min : c.max)});
        if (c.max != c.min)
            segments.last().append({x, scale.Y(minFirst ? c.max : c.min)});
        previous = i;
    }
    return segments;
}

void DrawReference(Drawing& d, const Scale& scale, double reference)
{
    if (reference < scale.axis.min || reference > scale.axis.max)
        return;
    const double y = scale.Y(reference);
    const QColor colour(0x6a, 0x1b, 0x9a);
    for (double x = scale.area.left(); x < scale.area.right(); x += 10)
        d.Line({x, y}, {std::min(x + 6, scale.area.right()), y}, colour, 1.2);
}

void DrawShade(Drawing& d, const QRectF& area, const QDateTime& from, const QDateTime& to, const QDateTime& until)
{
    const double span = std::max<qint64>(1, from.secsTo(to));
    const double x = area.left() + std::clamp(from.secsTo(until) / span, 0.0, 1.0) * area.width();
    if (x > area.left())
        d.Rect(QRectF(area.topLeft(), QPointF(x, area.bottom())), QColor(), QColor(0xe4, 0xe4, 0xe4));
}

void DrawLegend(Drawing& d, const HistoryChartData& data, const QRectF& area)
{
    double x = area.left();
    for (const HistorySeries& s : data.series) {
        d.Line({x, area.top() - 12}, {x + 20, area.top() - 12}, s.colour, 2);
        d.Text(s.name, {x + 25, area.top() - 8}, kLabelSize, Qt::black);
        x += 35 + 7 * s.name.size();
    }
}

}  // namespace

QRectF HistoryPlotArea(QSizeF size)
{
    return QRectF(QPointF(80, 60), QPointF(size.width() - 80, size.height() - 40));
}

int HistoryColumns(QSizeF size)
{
    return std::max(1, int(HistoryPlotArea(size).width()));
}

Drawing DrawHistoryChart(const HistoryChartData& data, QSizeF size)
{
    Drawing d;
    d.size = size;
    const QRectF area = HistoryPlotArea(size);
    d.Text(data.title, {size.width() / 2, 22}, 14, Qt::black, TextAnchor::Middle, true);
    Scale left = ScaleFor(data, area, false);
    // The level is always in sight, clear of the frame.
    if (data.reference && *data.reference >= 0.95 * left.axis.max)
        left.axis = NiceAxis(left.axis.min, *data.reference * 1.15);
    const Scale right = ScaleFor(data, area, true);
    if (data.shadeUntil.isValid())
        DrawShade(d, area, data.from, data.to, data.shadeUntil);
    DrawTimeAxis(d, area, data.from, data.to);
    DrawValueAxis(d, left, false, data.leftTitle);
    DrawValueAxis(d, right, true, data.rightTitle);
    if (data.reference)
        DrawReference(d, left, *data.reference);
    for (const HistorySeries& s : data.series) {
        for (const QVector<QPointF>& segment : SeriesSegments(s, s.rightAxis ? right : left, data.gapSeconds))
            d.Polyline(segment, s.colour, 1.2);
    }
    d.Rect(area, kAxisColour);
    DrawLegend(d, data, area);
    return d;
}

HistoryChartData HistoryFrame(const QDateTime& from, const QDateTime& to, archive::RadonMethod method,
                              archive::ConcentrationUnit unit, int language)
{
    using archive::ReportText;
    using archive::TextId;
    HistoryChartData data;
    data.from = from;
    data.to = to;
    const QString radonName = archive::RadonName(method, language);
    data.leftTitle = QStringLiteral("%1 [%2]").arg(radonName, archive::UnitName(unit));
    data.rightTitle = QStringLiteral("%1 [°C], %2 [%]")
                          .arg(ReportText(TextId::Temperature, language), ReportText(TextId::Humidity, language));
    data.series = {
        {radonName, QColor(0xc0, 0x1c, 0x28), false, {}},
        {ReportText(TextId::Temperature, language), QColor(0xe6, 0x7e, 0x22), true, {}},
        {ReportText(TextId::Humidity, language), QColor(0x1f, 0x6f, 0xb4), true, {}},
    };
    return data;
}

HistoryChartData HistoryDataFromRecords(const QVector<archive::ArchivedRecord>& records, archive::RadonMethod method,
                                        archive::ConcentrationUnit unit, const QDateTime& from, const QDateTime& to,
                                        int language, QSizeF size)
{
    QVector<TimedValue> radon, temperature, humidity;
    // Only measured values within what the sensors report are drawn.
    for (const archive::ArchivedRecord& r : records) {
        if (const std::optional<double> value = archive::RadonOf(r, method))
            radon.append({r.time, archive::ToUnit(*value, unit)});
        if (const std::optional<int> t = r.UsableTemperature())
            temperature.append({r.time, double(*t)});
        if (const std::optional<int> h = r.UsableHumidity())
            humidity.append({r.time, double(*h)});
    }
    const int columns = HistoryColumns(size);
    HistoryChartData data = HistoryFrame(from, to, method, unit, language);
    data.series[0].columns = ThinToColumns(radon, from, to, columns);
    data.series[1].columns = ThinToColumns(temperature, from, to, columns);
    data.series[2].columns = ThinToColumns(humidity, from, to, columns);
    return data;
}

HistoryChartData HistoryDataFromSamples(const QVector<archive::ReportSample>& samples, archive::RadonMethod method,
                                        archive::ConcentrationUnit unit, const QDateTime& from, const QDateTime& to,
                                        int language, QSizeF size)
{
    const int columns = HistoryColumns(size);
    HistoryChartData data = HistoryFrame(from, to, method, unit, language);
    ColumnThinner radon(from, to, columns), temperature(from, to, columns), humidity(from, to, columns);
    for (const archive::ReportSample& r : samples) {
        radon.Add(r, archive::ToUnit(r.radon, unit));
        if (r.usable & archive::kSampleTemperature)
            temperature.Add(r, r.temperature);
        if (r.usable & archive::kSampleHumidity)
            humidity.Add(r, r.humidity);
    }
    data.series[0].columns = radon.Columns();
    data.series[1].columns = temperature.Columns();
    data.series[2].columns = humidity.Columns();
    return data;
}

}  // namespace kestrel::picture
