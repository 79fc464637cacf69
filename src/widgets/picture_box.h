#pragma once
// A picture box: a plain area with a background colour and a canvas that
// drawing code sets pixel by pixel. The canvas keeps what was drawn until it
// is cleared, so a repaint never needs the drawing code again.

#include <QColor>
#include <QImage>
#include <QWidget>

namespace kestrel {

class PictureBox : public QWidget {
    Q_OBJECT
public:
    explicit PictureBox(QWidget* parent = nullptr);

    void SetBackground(const QColor& colour);
    QColor Background() const { return background_; }

    // A fresh canvas of the box's current size in its background colour.
    void Clear();
    void SetPixel(int x, int y, const QColor& colour);
    const QImage& Canvas() const { return canvas_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor background_ = Qt::white;
    QImage canvas_;
};

}  // namespace kestrel
