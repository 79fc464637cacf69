#include "archive/picture/drawing.h"

#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPageSize>
#include <QPaintEngine>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include <algorithm>

namespace kestrel::picture {

void Drawing::Line(QPointF a, QPointF b, const QColor& colour, double width)
{
    Polyline({a, b}, colour, width);
}

void Drawing::Polyline(const QVector<QPointF>& points, const QColor& colour, double width)
{
    DrawItem item;
    item.kind = DrawItem::Kind::Polyline;
    item.points = points;
    item.stroke = colour;
    item.width = width;
    items.append(item);
}

void Drawing::Rect(const QRectF& rect, const QColor& stroke, const QColor& fill)
{
    DrawItem item;
    item.kind = DrawItem::Kind::Rect;
    item.rect = rect;
    item.stroke = stroke;
    item.fill = fill;
    items.append(item);
}

void Drawing::Text(const QString& text, QPointF at, double size, const QColor& colour, TextAnchor anchor,
                   bool bold, double rotation)
{
    DrawItem item;
    item.kind = DrawItem::Kind::Text;
    item.text = text;
    item.at = at;
    item.size = size;
    item.fill = colour;
    item.anchor = anchor;
    item.bold = bold;
    item.rotation = rotation;
    items.append(item);
}

QString PictureFontFamily()
{
    return QStringLiteral("DejaVu Sans");
}

QFont PictureFont(double size, bool bold)
{
    QFont font(PictureFontFamily());
    font.setPixelSize(std::max(1, qRound(size)));
    font.setBold(bold);
    // Qt shapes without ligatures when the letters are spaced at all.
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.0 / 64);
    return font;
}

namespace {

QFont FontFor(const DrawItem& item)
{
    return PictureFont(item.size, item.bold);
}

void PaintText(QPainter& painter, const DrawItem& item)
{
    const QFont font = FontFor(item);
    painter.setFont(font);
    painter.setPen(item.fill);
    const double width = QFontMetricsF(font).horizontalAdvance(item.text);
    const double shift = item.anchor == TextAnchor::Start ? 0 : item.anchor == TextAnchor::Middle ? width / 2 : width;
    painter.save();
    painter.translate(item.at);
    painter.rotate(item.rotation);
    painter.drawText(QPointF(-shift, 0), item.text);
    painter.restore();
}

QPen PenFor(const DrawItem& item)
{
    if (!item.stroke.isValid())
        return Qt::NoPen;
    QPen pen(item.stroke, item.width);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

}  // namespace

// A year's zigzag of minima and maxima is one path of thousands of points
// crossing itself; the raster engine fills the outline of such a stroke in
// time that grows far faster than its length. Pieces sharing their end
// points draw the same line in a fraction of the time.
static void DrawPolylineInPieces(QPainter& painter, const QVector<QPointF>& points)
{
    constexpr qsizetype kPiece = 16;
    for (qsizetype first = 0; first + 1 < points.size(); first += kPiece) {
        const qsizetype count = std::min(kPiece + 1, points.size() - first);
        painter.drawPolyline(points.constData() + first, int(count));
    }
    if (points.size() == 1)
        painter.drawPolyline(points.constData(), 1);
}

// On pixels even short pieces cost: the raster engine still builds and fills
// each one's outline. Flat-capped segments it draws directly, and a disc at
// every inner point is the round join, so the shape is the polyline's own
// (without the notches where pieces meet) in a tenth of the time.
static void DrawPolylineAsSegments(QPainter& painter, const QVector<QPointF>& points)
{
    if (points.size() < 2)
        return DrawPolylineInPieces(painter, points);
    QVector<QLineF> segments;
    segments.reserve(points.size() - 1);
    for (qsizetype i = 0; i + 1 < points.size(); ++i)
        segments.append(QLineF(points[i], points[i + 1]));
    painter.drawLines(segments);
    const QPen pen = painter.pen();
    if (pen.style() == Qt::NoPen || points.size() < 3)
        return;
    const double radius = pen.widthF() / 2;
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(pen.brush());
    for (qsizetype i = 1; i + 1 < points.size(); ++i)
        painter.drawEllipse(points[i], radius, radius);
    painter.restore();
}

static void DrawPolyline(QPainter& painter, const QVector<QPointF>& points)
{
    // Vector files keep the line as a line.
    if (painter.paintEngine() && painter.paintEngine()->type() == QPaintEngine::Raster)
        DrawPolylineAsSegments(painter, points);
    else
        DrawPolylineInPieces(painter, points);
}

void PaintDrawing(QPainter& painter, const Drawing& drawing)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(QRectF(QPointF(0, 0), drawing.size), drawing.background);
    for (const DrawItem& item : drawing.items) {
        switch (item.kind) {
        case DrawItem::Kind::Polyline:
            painter.setPen(PenFor(item));
            DrawPolyline(painter, item.points);
            break;
        case DrawItem::Kind::Rect:
            painter.setPen(PenFor(item));
            painter.setBrush(item.fill.isValid() ? QBrush(item.fill) : QBrush(Qt::NoBrush));
            painter.drawRect(item.rect);
            painter.setBrush(Qt::NoBrush);
            break;
        case DrawItem::Kind::Text:
            PaintText(painter, item);
            break;
        }
    }
    painter.restore();
}

namespace {

// Text content and attribute values; characters XML 1.0 cannot hold at all
// (most control characters) are dropped rather than written as a broken file.
QString XmlEscaped(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        case '\'': out += QLatin1String("&apos;"); break;
        default:
            if (c.unicode() >= 0x20 || c == u'\t' || c == u'\n' || c == u'\r')
                out += c;
        }
    }
    return out;
}

QString Number(double v)
{
    return QString::number(v, 'f', 2);
}

QString ColourAttribute(const char* name, const QColor& colour)
{
    if (!colour.isValid())
        return QStringLiteral(" %1=\"none\"").arg(QLatin1String(name));
    QString text = QStringLiteral(" %1=\"%2\"").arg(QLatin1String(name), colour.name(QColor::HexRgb));
    if (colour.alpha() < 255)
        text += QStringLiteral(" %1-opacity=\"%2\"").arg(QLatin1String(name), Number(colour.alphaF()));
    return text;
}

QString SvgItem(const DrawItem& item)
{
    switch (item.kind) {
    case DrawItem::Kind::Polyline: {
        QString points;
        for (const QPointF& p : item.points)
            points += Number(p.x()) + u',' + Number(p.y()) + u' ';
        return QStringLiteral("<polyline points=\"%1\" fill=\"none\"%2 stroke-width=\"%3\" stroke-linejoin=\"round\"/>\n")
            .arg(points.trimmed(), ColourAttribute("stroke", item.stroke), Number(item.width));
    }
    case DrawItem::Kind::Rect:
        return QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\"%5%6 stroke-width=\"%7\"/>\n")
            .arg(Number(item.rect.x()), Number(item.rect.y()), Number(item.rect.width()), Number(item.rect.height()),
                 ColourAttribute("fill", item.fill), ColourAttribute("stroke", item.stroke), Number(item.width));
    case DrawItem::Kind::Text: {
        static const char* anchors[] = {"start", "middle", "end"};
        QString transform;
        if (item.rotation != 0)
            transform = QStringLiteral(" transform=\"rotate(%1 %2 %3)\"")
                            .arg(Number(item.rotation), Number(item.at.x()), Number(item.at.y()));
        return QStringLiteral("<text x=\"%1\" y=\"%2\" font-size=\"%3\" text-anchor=\"%4\"%5%6%7>%8</text>\n")
            .arg(Number(item.at.x()), Number(item.at.y()), Number(item.size),
                 QLatin1String(anchors[int(item.anchor)]), item.bold ? QStringLiteral(" font-weight=\"bold\"") : QString(),
                 ColourAttribute("fill", item.fill), transform, XmlEscaped(item.text));
    }
    }
    return {};
}

bool WriteBytes(const QString& path, const QByteArray& bytes, QString* error)
{
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return true;
    *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
    return false;
}

bool WritePng(const Drawing& drawing, const QString& path, double pixelsPerUnit, QString* error)
{
    QImage image((drawing.size * pixelsPerUnit).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(drawing.background);
    {
        QPainter painter(&image);
        painter.scale(pixelsPerUnit, pixelsPerUnit);
        PaintDrawing(painter, drawing);
    }
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && image.save(&file, "PNG") && file.commit())
        return true;
    *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
    return false;
}

bool WritePdf(const Drawing& drawing, const QString& path, QString* error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    {
        QPdfWriter writer(&file);
        writer.setPageSize(QPageSize(drawing.size, QPageSize::Point));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter(&writer);
        const double scale = writer.resolution() / 72.0;
        painter.scale(scale, scale);
        PaintDrawing(painter, drawing);
    }
    if (file.commit())
        return true;
    *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
    return false;
}

}  // namespace

QByteArray SvgText(const Drawing& drawing)
{
    QString svg = QStringLiteral(
                      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%2\" viewBox=\"0 0 %1 %2\" "
                      "font-family=\"%3, sans-serif\">\n")
                      .arg(Number(drawing.size.width()), Number(drawing.size.height()), PictureFontFamily());
    svg += QStringLiteral("<rect width=\"100%\" height=\"100%\"%1/>\n").arg(ColourAttribute("fill", drawing.background));
    for (const DrawItem& item : drawing.items)
        svg += SvgItem(item);
    svg += QLatin1String("</svg>\n");
    return svg.toUtf8();
}

PictureFormat FormatOfPath(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("png"))
        return PictureFormat::Png;
    if (suffix == QLatin1String("svg"))
        return PictureFormat::Svg;
    if (suffix == QLatin1String("pdf"))
        return PictureFormat::Pdf;
    return PictureFormat::Unknown;
}

bool SaveDrawing(const Drawing& drawing, const QString& path, QString* error, double pixelsPerUnit)
{
    switch (FormatOfPath(path)) {
    case PictureFormat::Png:
        return WritePng(drawing, path, pixelsPerUnit, error);
    case PictureFormat::Svg:
        return WriteBytes(path, SvgText(drawing), error);
    case PictureFormat::Pdf:
        return WritePdf(drawing, path, error);
    case PictureFormat::Unknown:
        break;
    }
    *error = QStringLiteral("%1: unknown picture type; the file name must end in .png, .svg or .pdf").arg(path);
    return false;
}

}  // namespace kestrel::picture
