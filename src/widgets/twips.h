#pragma once
// Window positions and sizes are kept in twips (1/1440 inch), as the placement
// file and the layout rules give them; widgets want pixels. The conversion
// uses the screen's logical DPI, so a layout keeps its proportions on any
// display: px = twips * dpi / 1440.

#include <QRect>

class QWidget;

namespace kestrel {

class TwipScale {
public:
    TwipScale(double dpiX, double dpiY) : dpiX_(dpiX), dpiY_(dpiY) {}
    // The scale of the screen the widget is on (the primary screen before it is shown).
    static TwipScale Of(const QWidget* widget);

    int X(double twips) const;
    int Y(double twips) const;
    double TwipsX(int pixels) const;
    double TwipsY(int pixels) const;
    QRect Rect(double x, double y, double width, double height) const;

private:
    double dpiX_;
    double dpiY_;
};

// Places a widget at a design position given in twips.
void PlaceTwips(QWidget* widget, double x, double y, double width, double height);

}  // namespace kestrel
