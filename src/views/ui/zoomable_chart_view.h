#pragma once
// A chart view whose first value axis the mouse wheel zooms (ZoomValueAxis):
// each notch away from the user doubles the shared ValueAxisMax, each notch
// towards the user halves it. The history and the spectrum chart share the
// one maximum, so a zoom starts from whichever chart was drawn last.

#include "views/ui/wheel_notches.h"

#include <QChartView>

namespace kestrel {

struct ApplicationState;

// Sets the chart's first value axis to 0..valueAxisMax after scaling it,
// 5 divisions with labels like "1.2 E+03". Series stay as they are.
void ZoomValueAxis(QChart* chart, double& valueAxisMax, int rotation);

class ZoomableChartView : public QChartView {
    Q_OBJECT
public:
    explicit ZoomableChartView(ApplicationState& state, QWidget* parent = nullptr);

public slots:
    // rotation > 0: the wheel turned away from the user.
    void ZoomValueAxis(int rotation);

protected:
    void wheelEvent(QWheelEvent* event) override;

    ApplicationState& state_;

private:
    WheelNotches notches_;
};

}  // namespace kestrel
