#include "widgets/twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cmath>

namespace kestrel {

namespace {
constexpr double kTwipsPerInch = 1440.0;
constexpr double kFallbackDpi = 96.0;
}  // namespace

TwipScale TwipScale::Of(const QWidget* widget)
{
    const QScreen* screen = widget ? widget->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return TwipScale(kFallbackDpi, kFallbackDpi);
    return TwipScale(screen->logicalDotsPerInchX(), screen->logicalDotsPerInchY());
}

int TwipScale::X(double twips) const
{
    return static_cast<int>(std::lround(twips * dpiX_ / kTwipsPerInch));
}

int TwipScale::Y(double twips) const
{
    return static_cast<int>(std::lround(twips * dpiY_ / kTwipsPerInch));
}

double TwipScale::TwipsX(int pixels) const
{
    return pixels * kTwipsPerInch / dpiX_;
}

double TwipScale::TwipsY(int pixels) const
{
    return pixels * kTwipsPerInch / dpiY_;
}

QRect TwipScale::Rect(double x, double y, double width, double height) const
{
    return QRect(X(x), Y(y), X(width), Y(height));
}

void PlaceTwips(QWidget* widget, double x, double y, double width, double height)
{
    if (widget)
        widget->setGeometry(TwipScale::Of(widget).Rect(x, y, width, height));
}

}  // namespace kestrel
