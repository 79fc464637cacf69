#pragma once
// "Save image…" in the context menu of a chart: the chart as it is on screen
// (zoom, colours, axes, legend) written as PNG, SVG or PDF by the file's suffix.

#include "archive/picture/drawing.h"

#include <QObject>

#include <functional>

class QMenu;
class QWidget;

namespace kestrel {

struct ApplicationState;

class ChartImageSaver : public QObject {
    Q_OBJECT
public:
    // `draw` makes the picture of what `chart` shows at the moment.
    ChartImageSaver(QWidget* chart, const ApplicationState& state, std::function<picture::Drawing()> draw);

    // The context menu: one action, objectName "SaveImageAction".
    QMenu* MakeMenu(QWidget* parent) const;
    bool Save(const QString& path, QString* error) const;

private:
    void AskAndSave();

    QWidget* chart_;
    const ApplicationState& state_;
    std::function<picture::Drawing()> draw_;
};

}  // namespace kestrel
