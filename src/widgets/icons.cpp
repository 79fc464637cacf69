#include "widgets/icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <functional>
#include <map>

namespace kestrel {

namespace {

using Painting = std::function<void(QPainter&)>;

// Every picture is drawn on a 64 x 64 grid and scaled.
QPixmap Paint(int size, const Painting& paint)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 64.0, size / 64.0);
    paint(painter);
    return pixmap;
}

QPen Stroke(const QColor& colour, double width)
{
    return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

void Logo(QPainter& p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1f, 0x3a, 0x5f));
    p.drawRoundedRect(QRectF(4, 4, 56, 56), 10, 10);
    p.setBrush(Qt::NoBrush);
    p.setPen(Stroke(QColor(0xe8, 0xee, 0xf5), 5));
    p.drawArc(QRectF(12, 24, 40, 40), 0, 180 * 16);
    p.setPen(Stroke(QColor(0x4c, 0xaf, 0x50), 5));
    p.drawArc(QRectF(12, 24, 40, 40), 128 * 16, 52 * 16);
    p.setPen(Stroke(QColor(0xff, 0xb3, 0x00), 4));
    p.drawLine(QPointF(32, 44), QPointF(44, 26));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xff, 0xb3, 0x00));
    p.drawEllipse(QPointF(32, 44), 4, 4);
    p.setPen(QColor(0xe8, 0xee, 0xf5));
    QFont font = p.font();
    font.setPixelSize(10);
    p.setFont(font);
    p.drawText(QRectF(4, 48, 56, 12), Qt::AlignCenter, QStringLiteral("Rn"));
}

void Lamp(QPainter& p, const QColor& colour)
{
    QRadialGradient glow(QPointF(26, 26), 30);
    glow.setColorAt(0, colour.lighter(170));
    glow.setColorAt(1, colour);
    p.setPen(Stroke(colour.darker(160), 3));
    p.setBrush(glow);
    p.drawEllipse(QPointF(32, 32), 24, 24);
}

void Lightning(QPainter& p)
{
    p.setPen(Stroke(QColor(0x80, 0x50, 0x00), 2));
    p.setBrush(QColor(0xff, 0xc1, 0x07));
    p.drawPolygon(QPolygonF({{36, 4}, {14, 36}, {30, 36}, {24, 60}, {50, 26}, {34, 26}}));
}

void Arrow(QPainter& p, const QColor& colour, bool up)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    if (up)
        p.drawPolygon(QPolygonF({{32, 6}, {56, 32}, {42, 32}, {42, 56}, {22, 56}, {22, 32}, {8, 32}}));
    else
        p.drawPolygon(QPolygonF({{32, 58}, {56, 32}, {42, 32}, {42, 8}, {22, 8}, {22, 32}, {8, 32}}));
}

void Chip(QPainter& p)
{
    p.setPen(Stroke(QColor(0x30, 0x30, 0x30), 3));
    for (int i = 0; i < 4; ++i) {
        p.drawLine(QPointF(22 + i * 7, 12), QPointF(22 + i * 7, 18));
        p.drawLine(QPointF(22 + i * 7, 46), QPointF(22 + i * 7, 52));
    }
    p.setBrush(QColor(0x45, 0x5a, 0x64));
    p.drawRoundedRect(QRectF(16, 18, 32, 28), 3, 3);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x8b, 0xc3, 0x4a));
    p.drawPolygon(QPolygonF({{32, 22}, {42, 32}, {36, 32}, {36, 42}, {28, 42}, {28, 32}, {22, 32}}));
}

void Tray(QPainter& p)
{
    p.setPen(Stroke(QColor(0x37, 0x47, 0x4f), 5));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF({{8, 40}, {8, 56}, {56, 56}, {56, 40}}));
}

void Cross(QPainter& p, const QColor& colour)
{
    p.setPen(Stroke(colour, 9));
    p.drawLine(QPointF(16, 16), QPointF(48, 48));
    p.drawLine(QPointF(48, 16), QPointF(16, 48));
}

void Tick(QPainter& p)
{
    p.setPen(Stroke(QColor(0x2e, 0x7d, 0x32), 9));
    p.drawPolyline(QPolygonF({{12, 34}, {26, 48}, {52, 16}}));
}

void Door(QPainter& p)
{
    p.setPen(Stroke(QColor(0x5d, 0x40, 0x37), 4));
    p.setBrush(QColor(0xa1, 0x88, 0x7f));
    p.drawRect(QRectF(14, 6, 28, 52));
    p.setBrush(QColor(0xff, 0xd5, 0x4f));
    p.drawEllipse(QPointF(36, 34), 3, 3);
    p.setPen(Stroke(QColor(0xc6, 0x28, 0x28), 5));
    p.drawLine(QPointF(44, 32), QPointF(60, 32));
    p.drawPolyline(QPolygonF({{53, 25}, {60, 32}, {53, 39}}));
}

void Lock(QPainter& p, bool open)
{
    p.setPen(Stroke(QColor(0x60, 0x60, 0x60), 6));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(open ? 30 : 18, 6, 28, 32), 0, 180 * 16);
    p.drawLine(QPointF(open ? 58 : 46, 22), QPointF(open ? 58 : 46, 30));
    if (!open)
        p.drawLine(QPointF(18, 22), QPointF(18, 30));
    p.setPen(Stroke(QColor(0x8d, 0x6e, 0x00), 3));
    p.setBrush(QColor(0xff, 0xc1, 0x07));
    p.drawRoundedRect(QRectF(10, 28, 44, 30), 4, 4);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x5d, 0x40, 0x37));
    p.drawEllipse(QPointF(32, 40), 4, 4);
    p.drawRect(QRectF(30, 40, 4, 10));
}

void Gear(QPainter& p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x54, 0x6e, 0x7a));
    p.translate(32, 32);
    for (int i = 0; i < 8; ++i) {
        p.drawRect(QRectF(-5, -28, 10, 12));
        p.rotate(45);
    }
    p.drawEllipse(QPointF(0, 0), 19, 19);
    p.setBrush(QColor(0xec, 0xef, 0xf1));
    p.drawEllipse(QPointF(0, 0), 8, 8);
    p.translate(-32, -32);
}

void Restart(QPainter& p)
{
    p.setPen(Stroke(QColor(0x15, 0x65, 0xc0), 7));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(12, 12, 40, 40), 60 * 16, 290 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x15, 0x65, 0xc0));
    p.drawPolygon(QPolygonF({{40, 4}, {52, 18}, {34, 22}}));
}

void Eye(QPainter& p)
{
    QPainterPath eye;
    eye.moveTo(4, 32);
    eye.quadTo(32, 4, 60, 32);
    eye.quadTo(32, 60, 4, 32);
    p.setPen(Stroke(QColor(0x37, 0x47, 0x4f), 4));
    p.setBrush(Qt::white);
    p.drawPath(eye);
    p.setBrush(QColor(0x37, 0x47, 0x4f));
    p.drawEllipse(QPointF(32, 32), 9, 9);
}

void Spectrum(QPainter& p, const QColor& colour)
{
    p.setPen(Stroke(QColor(0x37, 0x47, 0x4f), 3));
    p.drawPolyline(QPolygonF({{6, 6}, {6, 58}, {60, 58}}));
    QPainterPath curve;
    curve.moveTo(8, 54);
    curve.cubicTo(20, 50, 24, 14, 30, 40);
    curve.cubicTo(34, 52, 40, 6, 46, 44);
    curve.lineTo(58, 54);
    p.setPen(Stroke(colour, 4));
    p.setBrush(Qt::NoBrush);
    p.drawPath(curve);
}

void Triangle(QPainter& p, bool next)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x15, 0x65, 0xc0));
    if (next)
        p.drawPolygon(QPolygonF({{18, 8}, {54, 32}, {18, 56}}));
    else
        p.drawPolygon(QPolygonF({{46, 8}, {10, 32}, {46, 56}}));
}

const std::map<Picture, Painting>& Paintings()
{
    static const std::map<Picture, Painting> paintings{
        {Picture::Logo, Logo},
        {Picture::LinkBusy, [](QPainter& p) { Lamp(p, QColor(0xff, 0x8f, 0x00)); }},
        {Picture::LinkIdle, [](QPainter& p) { Lamp(p, QColor(0x43, 0xa0, 0x47)); }},
        {Picture::HvSwitch, Lightning},
        {Picture::Upgrade, Chip},
        {Picture::ReadProbe, [](QPainter& p) { Tray(p); Arrow(p, QColor(0x15, 0x65, 0xc0), false); }},
        {Picture::DeleteProbe, [](QPainter& p) { Tray(p); Cross(p, QColor(0xc6, 0x28, 0x28)); }},
        {Picture::ExitProgram, Door},
        {Picture::Ok, Tick},
        {Picture::Cancel, [](QPainter& p) { Cross(p, QColor(0xc6, 0x28, 0x28)); }},
        {Picture::LockClosed, [](QPainter& p) { Lock(p, false); }},
        {Picture::LockOpen, [](QPainter& p) { Lock(p, true); }},
        {Picture::ServiceParameters, Gear},
        {Picture::InitialiseMeasurement, Restart},
        {Picture::ShowPassword, Eye},
        {Picture::ShowSpectra, [](QPainter& p) { Spectrum(p, QColor(0x15, 0x65, 0xc0)); }},
        {Picture::CurrentSpectrum, [](QPainter& p) { Spectrum(p, QColor(0xc6, 0x28, 0x28)); }},
        {Picture::NextSpectrum, [](QPainter& p) { Triangle(p, true); }},
        {Picture::PreviousSpectrum, [](QPainter& p) { Triangle(p, false); }},
        {Picture::ReadParameters, [](QPainter& p) { Arrow(p, QColor(0x15, 0x65, 0xc0), false); }},
        {Picture::WriteParameters, [](QPainter& p) { Arrow(p, QColor(0xc6, 0x28, 0x28), true); }},
    };
    return paintings;
}

void Stripes(QPainter& p, const QSize& size, const QList<QColor>& colours, bool vertical)
{
    const int n = static_cast<int>(colours.size());
    for (int i = 0; i < n; ++i) {
        if (vertical)
            p.fillRect(QRectF(size.width() * i / double(n), 0, size.width() / double(n), size.height()), colours[i]);
        else
            p.fillRect(QRectF(0, size.height() * i / double(n), size.width(), size.height() / double(n)), colours[i]);
    }
}

void CzechFlag(QPainter& p, const QSize& s)
{
    Stripes(p, s, {Qt::white, QColor(0xd7, 0x14, 0x1a)}, false);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x11, 0x45, 0x7e));
    p.drawPolygon(QPolygonF({{0, 0}, {s.width() / 2.0, s.height() / 2.0}, {0, double(s.height())}}));
}

void EnglishFlag(QPainter& p, const QSize& s)
{
    const double w = s.width();
    const double h = s.height();
    p.fillRect(QRectF(0, 0, w, h), QColor(0x01, 0x21, 0x69));
    p.setPen(QPen(Qt::white, h / 5));
    p.drawLine(QPointF(0, 0), QPointF(w, h));
    p.drawLine(QPointF(w, 0), QPointF(0, h));
    p.setPen(QPen(QColor(0xc8, 0x10, 0x2e), h / 12));
    p.drawLine(QPointF(0, 0), QPointF(w, h));
    p.drawLine(QPointF(w, 0), QPointF(0, h));
    p.fillRect(QRectF(0, h * 0.35, w, h * 0.3), Qt::white);
    p.fillRect(QRectF(w * 0.4, 0, w * 0.2, h), Qt::white);
    p.fillRect(QRectF(0, h * 0.41, w, h * 0.18), QColor(0xc8, 0x10, 0x2e));
    p.fillRect(QRectF(w * 0.44, 0, w * 0.12, h), QColor(0xc8, 0x10, 0x2e));
}

}  // namespace

QPixmap DrawPicture(Picture picture, int size)
{
    const auto& paintings = Paintings();
    const auto found = paintings.find(picture);
    return Paint(size, found != paintings.end() ? found->second : Painting([](QPainter&) {}));
}

QIcon PictureIcon(Picture picture)
{
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64})
        icon.addPixmap(DrawPicture(picture, size));
    return icon;
}

QPixmap LanguageFlag(int language, const QSize& size)
{
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    switch (language) {
    case 0: CzechFlag(p, size); break;
    case 1: EnglishFlag(p, size); break;
    case 2: Stripes(p, size, {Qt::black, QColor(0xdd, 0x00, 0x00), QColor(0xff, 0xce, 0x00)}, false); break;
    case 3: Stripes(p, size, {QColor(0x00, 0x92, 0x46), Qt::white, QColor(0xce, 0x2b, 0x37)}, true); break;
    default: break;
    }
    p.setPen(QColor(0x90, 0x90, 0x90));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(QPoint(0, 0), size - QSize(1, 1)));
    return pixmap;
}

}  // namespace kestrel
