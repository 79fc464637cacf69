#pragma once
// A label that reports the mouse: the windows react to clicks, double-clicks,
// presses and hovering on their labels and pictures.

#include <QLabel>

namespace kestrel {

class ClickLabel : public QLabel {
    Q_OBJECT
public:
    explicit ClickLabel(QWidget* parent = nullptr);
    explicit ClickLabel(const QString& text, QWidget* parent = nullptr);

signals:
    void clicked();
    void doubleClicked();
    void pressed();
    void released();
    void entered();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
};

// Drags the handle's window while the left button is held on the handle:
// borderless windows are moved by their title label.
class WindowDragHandle : public QObject {
    Q_OBJECT
public:
    explicit WindowDragHandle(QWidget* handle);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* handle_;
    QPoint grabOffset_;
    bool dragging_ = false;
};

}  // namespace kestrel
