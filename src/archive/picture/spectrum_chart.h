#pragma once
// The spectrum chart as a picture: counts of the 96 channels as bars or lines.

#include "archive/picture/drawing.h"

#include <array>

namespace kestrel::picture {

struct SpectrumSeries {
    QString name;
    QColor colour = QColor(0x1f, 0x6f, 0xb4);
    std::array<double, 96> counts{};
};

// One spectrum is drawn as bars (unless `bars` is false), several as lines.
struct SpectrumChartData {
    QString title;
    QString xTitle = QStringLiteral("channel");
    QString yTitle = QStringLiteral("counts");
    QVector<SpectrumSeries> series;
    bool bars = true;
};

Drawing DrawSpectrumChart(const SpectrumChartData& data, QSizeF size = QSizeF(900, 420));

}  // namespace kestrel::picture
