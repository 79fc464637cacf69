#pragma once
// ecGraph1, the history chart: methods A and AC on the first value axis,
// temperature and humidity on a second one, against the record's position
// in the shown range. What is drawn is decided by the series switches and
// colours of the application state (edited in Form3).

#include "views/ui/zoomable_chart_view.h"

#include <QList>
#include <QPointF>

class QValueAxis;

namespace kestrel {

class ChartImageSaver;
class RecordHistoryModel;

class HistoryChartView : public ZoomableChartView {
    Q_OBJECT
public:
    // The chart reads the concentrations from state.HistoryPoints and the
    // temperature and humidity from the history's cells.
    HistoryChartView(ApplicationState& state, const RecordHistoryModel& history, QWidget* parent = nullptr);

    ChartImageSaver* ImageSaver() const { return imageSaver_; }

public slots:
    // Draws rows 1..rowCount of the loaded history; 0 leaves the chart as it is.
    void DrawHistoryChart(int rowCount);
    // The empty chart of the current probe; ValueAxisMax is kept.
    void ResetHistoryChart();

signals:
    // A double-click on the chart: the chart-colours window is wanted.
    void coloursRequested();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void AddConcentrationSeries(QValueAxis* x, int rowCount);
    void AddClimateSeries(QValueAxis* x, int rowCount);
    QString SeriesName(const char* method) const;
    bool WindowMinimised() const;

    const RecordHistoryModel& history_;
    ChartImageSaver* imageSaver_ = nullptr;
    int rowsDrawn_ = 0;
};

}  // namespace kestrel
