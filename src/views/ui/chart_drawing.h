#pragma once
// The picture of a chart as it is on screen: its size, backgrounds, title,
// axes with the user's zoom, series in their colours and the legend, taken
// from the chart itself so that a saved image shows what the user sees.

#include "archive/picture/drawing.h"

class QChart;

namespace kestrel {

picture::Drawing DrawingOfChart(QChart& chart);

}  // namespace kestrel
