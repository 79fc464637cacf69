#include "views/ui/chart_parts.h"

#include "shell/string_table.h"

#include <QChart>
#include <QLineSeries>
#include <QScatterSeries>
#include <QValueAxis>

#include <algorithm>

namespace kestrel {

QString ChartText(int number, int16_t languageIndex)
{
    QString text = LocalText(number, languageIndex);
    while (text.endsWith(u'\r') || text.endsWith(u'\n'))
        text.chop(1);
    return text;
}

void ClearChart(QChart* chart)
{
    chart->removeAllSeries();
    const QList<QAbstractAxis*> axes = chart->axes();
    for (QAbstractAxis* axis : axes) {
        // The wheel's zoomed axis (a category axis) goes; plain value axes stay.
        if (axis->type() == QAbstractAxis::AxisTypeValue) {
            axis->setVisible(false);
            continue;
        }
        chart->removeAxis(axis);
        delete axis;
    }
}

void SetChartTitle(QChart* chart, const QString& title, int pointSize)
{
    QFont font = chart->titleFont();
    font.setPointSize(pointSize);
    font.setBold(true);
    chart->setTitleFont(font);
    chart->setTitle(title);
}

void SetChartBackgrounds(QChart* chart, const QColor& plotArea, const QColor& frame)
{
    chart->setPlotAreaBackgroundVisible(true);
    chart->setPlotAreaBackgroundBrush(plotArea);
    chart->setBackgroundBrush(frame);
}

namespace {

const char* const kThemeGridColour = "themeGridColour";
const char* const kThemeMinorGridColour = "themeMinorGridColour";

QValueAxis* HiddenValueAxis(const QChart* chart, Qt::Alignment side, const QString& name)
{
    const QList<QAbstractAxis*> axes = chart->axes();
    for (QAbstractAxis* axis : axes) {
        auto* value = axis->type() == QAbstractAxis::AxisTypeValue ? qobject_cast<QValueAxis*>(axis) : nullptr;
        if (value && !value->isVisible() && value->objectName() == name && value->alignment() == side)
            return value;
    }
    return nullptr;
}

QValueAxis* NewValueAxis(QChart* chart, Qt::Alignment side, const QString& name)
{
    auto* axis = new QValueAxis;
    axis->setObjectName(name);
    chart->addAxis(axis, side);
    // After addAxis: the chart's theme decorates the axis as it is added.
    axis->setProperty(kThemeGridColour, axis->gridLineColor());
    axis->setProperty(kThemeMinorGridColour, axis->minorGridLineColor());
    return axis;
}

}  // namespace

QValueAxis* AddValueAxis(QChart* chart, Qt::Alignment side, const QString& title, const QString& name,
                         bool greyGrid)
{
    QValueAxis* axis = HiddenValueAxis(chart, side, name);
    if (!axis)
        axis = NewValueAxis(chart, side, name);
    axis->setVisible(true);
    axis->setLabelsVisible(true);
    axis->setTitleText(title);
    axis->setGridLineColor(greyGrid ? kGridGrey : axis->property(kThemeGridColour).value<QColor>());
    axis->setMinorGridLineColor(greyGrid ? kGridGrey : axis->property(kThemeMinorGridColour).value<QColor>());
    return axis;
}

void SetAxisScale(QValueAxis* axis, const AxisScale& scale, const char* labelFormat)
{
    axis->setRange(scale.min, scale.max);
    axis->setTickCount(scale.divisions + 1);
    axis->setMinorTickCount(std::max(0, scale.minorDivisions - 1));
    axis->setLabelFormat(QString::fromLatin1(labelFormat));
}

namespace {

void Attach(QChart* chart, QAbstractSeries* series, QAbstractAxis* x, QAbstractAxis* y)
{
    chart->addSeries(series);
    series->attachAxis(x);
    series->attachAxis(y);
}

}  // namespace

QLineSeries* AddLineSeries(QChart* chart, const QString& name, const QColor& colour, double width,
                           QAbstractAxis* x, QAbstractAxis* y)
{
    auto* series = new QLineSeries;
    series->setName(name);
    QPen pen(colour);
    pen.setWidthF(width);
    series->setPen(pen);
    Attach(chart, series, x, y);
    return series;
}

QScatterSeries* AddMarkerSeries(QChart* chart, const QString& name, const QColor& colour, double size,
                                QAbstractAxis* x, QAbstractAxis* y)
{
    auto* series = new QScatterSeries;
    series->setName(name);
    series->setMarkerShape(QScatterSeries::MarkerShapeCircle);
    series->setMarkerSize(size);
    series->setColor(colour);
    series->setBorderColor(colour);
    Attach(chart, series, x, y);
    return series;
}

QValueAxis* FirstValueAxis(const QChart* chart)
{
    const QList<QAbstractAxis*> axes = chart->axes(Qt::Vertical);
    for (QAbstractAxis* axis : axes) {
        if (axis->alignment() == Qt::AlignLeft && axis->isVisible())
            return qobject_cast<QValueAxis*>(axis);
    }
    return nullptr;
}

}  // namespace kestrel
