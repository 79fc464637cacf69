#pragma once
// The spectrum chart as a picture: counts of the 96 channels as bars or a line.

#include "archive/picture/drawing.h"

#include <array>

namespace kestrel::picture {

struct SpectrumChartData {
    QString title;
    QString xTitle = QStringLiteral("channel");
    QString yTitle = QStringLiteral("counts");
    std::array<double, 96> counts{};
    bool bars = true;
};

Drawing DrawSpectrumChart(const SpectrumChartData& data, QSizeF size = QSizeF(900, 420));

}  // namespace kestrel::picture
