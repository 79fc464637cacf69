#include "widgets/picture_box.h"

#include <QPainter>

namespace kestrel {

PictureBox::PictureBox(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PictureBox::SetBackground(const QColor& colour)
{
    background_ = colour;
    update();
}

void PictureBox::Clear()
{
    canvas_ = QImage(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    canvas_.fill(background_);
    update();
}

void PictureBox::SetPixel(int x, int y, const QColor& colour)
{
    if (canvas_.valid(x, y))
        canvas_.setPixel(x, y, colour.rgb());
}

void PictureBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), background_);
    if (!canvas_.isNull())
        painter.drawImage(0, 0, canvas_);
}

}  // namespace kestrel
