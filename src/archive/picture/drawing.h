#pragma once
// A picture as a short list of drawing items (lines, rectangles, texts) in
// units of its own, written to PNG, PDF or SVG. Charts are built once as a
// list and every file type draws the same list, so a saved SVG and a saved
// PNG always show the same thing.

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVector>

class QFont;
class QPainter;

namespace kestrel::picture {

enum class TextAnchor { Start, Middle, End };

struct DrawItem {
    enum class Kind { Polyline, Rect, Text };
    Kind kind = Kind::Polyline;
    QVector<QPointF> points;  // Polyline
    QRectF rect;              // Rect
    QColor stroke;            // invalid: none
    QColor fill;              // invalid: none (Rect)
    double width = 1;
    QString text;             // Text: drawn with its baseline at `at`
    QPointF at;
    double size = 10;
    TextAnchor anchor = TextAnchor::Start;
    bool bold = false;
    double rotation = 0;      // degrees, clockwise, about `at`
};

struct Drawing {
    QSizeF size;
    QColor background = Qt::white;
    QVector<DrawItem> items;

    void Line(QPointF a, QPointF b, const QColor& colour, double width = 1);
    void Polyline(const QVector<QPointF>& points, const QColor& colour, double width = 1);
    void Rect(const QRectF& rect, const QColor& stroke, const QColor& fill = QColor());
    void Text(const QString& text, QPointF at, double size, const QColor& colour = Qt::black,
              TextAnchor anchor = TextAnchor::Start, bool bold = false, double rotation = 0);
};

// The font every picture and the report use (it has the Czech, German and
// Italian letters).
QString PictureFontFamily();
// That font at `size` units. Ligatures are off so that text copied or
// searched in a PDF reads "fi" as two letters.
QFont PictureFont(double size, bool bold);

// Paints the list in its own units onto a painter already set up for them.
void PaintDrawing(QPainter& painter, const Drawing& drawing);

QByteArray SvgText(const Drawing& drawing);

enum class PictureFormat { Png, Svg, Pdf, Unknown };
PictureFormat FormatOfPath(const QString& path);

// Writes PNG (`pixelsPerUnit` pixels a unit), PDF (a unit is a point; vector,
// real text) or SVG by the file's suffix. False with `error` set for an
// unknown suffix or a file that cannot be written.
bool SaveDrawing(const Drawing& drawing, const QString& path, QString* error, double pixelsPerUnit = 1);

}  // namespace kestrel::picture
