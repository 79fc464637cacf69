#include "archive/ui/drawing_view.h"

#include <QPainter>
#include <QResizeEvent>
#include <algorithm>

namespace kestrel {

DrawingView::DrawingView(QWidget* parent) : QWidget(parent)
{
    setMinimumSize(200, 120);
}

void DrawingView::SetDrawing(picture::Drawing drawing)
{
    drawing_ = std::move(drawing);
    update();
}

void DrawingView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    if (drawing_.size.isEmpty())
        return;
    const double scale = std::min(width() / drawing_.size.width(), height() / drawing_.size.height());
    // A year's zigzag of minima and maxima, antialiased, takes the raster
    // engine a second to stroke; on screen the plain lines look the same.
    painter.translate((width() - drawing_.size.width() * scale) / 2, (height() - drawing_.size.height() * scale) / 2);
    painter.scale(scale, scale);
    picture::PaintDrawing(painter, drawing_);
}

void DrawingView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    emit resized(event->size());
}

}  // namespace kestrel
