#include "widgets/draw_progress_bar.h"

#include "widgets/colours.h"
#include "widgets/picture_box.h"
#include "widgets/twips.h"

#include <QLabel>

#include <algorithm>
#include <cmath>

namespace kestrel {

namespace {

int Channel(int32_t colour, int k)
{
    return (colour >> (8 * k)) & 0xFF;
}

void RaiseToMinimumHeight(PictureBox* picture, const TwipScale& scale)
{
    if (scale.TwipsY(picture->height()) < kGaugeMinimumHeightTwips)
        picture->resize(picture->width(), scale.Y(kGaugeMinimumHeightTwips));
}

void WriteLabel(QLabel* label, int percent, bool showText, int32_t textColour, int32_t lowTextColour)
{
    if (!label)
        return;
    if (showText)
        label->setText(QString::number(percent) + QLatin1Char('%'));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, FromBgr(percent < kGaugeTextThreshold ? lowTextColour : textColour));
    label->setPalette(palette);
}

}  // namespace

uint32_t GradientColumnColour(int x, int width, int32_t startColour, int32_t endColour, uint32_t previous)
{
    if (startColour == endColour)
        return static_cast<uint32_t>(startColour);
    uint32_t colour = 0;
    for (int k = 0; k < 3; ++k) {
        const int start = Channel(startColour, k);
        const int end = Channel(endColour, k);
        const int sign = start < end ? 1 : -1;
        const double value = std::nearbyint(start + double(sign) * x * end / (width + 5));
        const int channel = (value < 0 || value > 255) ? int((previous >> (8 * k)) & 0xFF) : int(value);
        colour |= uint32_t(channel) << (8 * k);
    }
    return colour;
}

int32_t DrawProgressBar(int percent, PictureBox* picture, QLabel* label, bool showText, int32_t textColour,
                        int32_t lowTextColour, int32_t startColour, int32_t endColour)
{
    if (!picture)
        return -1;
    percent = std::clamp(percent, 0, 100);
    const TwipScale scale = TwipScale::Of(picture);
    RaiseToMinimumHeight(picture, scale);
    picture->Clear();
    WriteLabel(label, percent, showText, textColour, lowTextColour);

    const int width = picture->width();
    const int lastColumn = static_cast<int>(std::nearbyint(width * percent / 100.0));
    const int lastRow = picture->height();
    uint32_t colour = 0;
    for (int x = 0; x <= lastColumn; ++x) {
        colour = GradientColumnColour(x, width, startColour, endColour, colour);
        const QColor pixel = FromBgr(static_cast<int32_t>(colour));
        for (int y = 0; y <= lastRow; ++y)
            picture->SetPixel(x, y, pixel);
    }
    return 0;
}

}  // namespace kestrel
