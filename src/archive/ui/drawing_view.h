#pragma once
// Shows a picture's drawing list in a widget, scaled to fit, so the screen
// shows exactly what a saved image will.

#include "archive/picture/drawing.h"

#include <QWidget>

namespace kestrel {

class DrawingView : public QWidget {
    Q_OBJECT
public:
    explicit DrawingView(QWidget* parent = nullptr);
    void SetDrawing(picture::Drawing drawing);
    const picture::Drawing& Shown() const { return drawing_; }

signals:
    void resized(QSize size);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    picture::Drawing drawing_;
};

}  // namespace kestrel
