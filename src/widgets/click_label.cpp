#include "widgets/click_label.h"

#include <QMouseEvent>

namespace kestrel {

ClickLabel::ClickLabel(QWidget* parent) : QLabel(parent) {}

ClickLabel::ClickLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {}

void ClickLabel::mousePressEvent(QMouseEvent* event)
{
    emit pressed();
    QLabel::mousePressEvent(event);
}

void ClickLabel::mouseReleaseEvent(QMouseEvent* event)
{
    emit released();
    if (rect().contains(event->position().toPoint()))
        emit clicked();
    QLabel::mouseReleaseEvent(event);
}

void ClickLabel::mouseDoubleClickEvent(QMouseEvent* event)
{
    emit doubleClicked();
    QLabel::mouseDoubleClickEvent(event);
}

void ClickLabel::enterEvent(QEnterEvent* event)
{
    emit entered();
    QLabel::enterEvent(event);
}

WindowDragHandle::WindowDragHandle(QWidget* handle) : QObject(handle), handle_(handle)
{
    handle_->installEventFilter(this);
}

bool WindowDragHandle::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != handle_)
        return false;
    QWidget* window = handle_->window();
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        dragging_ = mouse->button() == Qt::LeftButton;
        grabOffset_ = mouse->globalPosition().toPoint() - window->frameGeometry().topLeft();
        break;
    }
    case QEvent::MouseMove:
        if (dragging_)
            window->move(static_cast<QMouseEvent*>(event)->globalPosition().toPoint() - grabOffset_);
        break;
    case QEvent::MouseButtonRelease:
        dragging_ = false;
        break;
    default:
        break;
    }
    return false;
}

}  // namespace kestrel
