// DrawProgressBar: the gradient rule, the text threshold and the minimum height.
#include "widgets/colours.h"
#include "widgets/draw_progress_bar.h"
#include "widgets/picture_box.h"
#include "widgets/twips.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <cmath>

namespace kestrel::test {
namespace {

constexpr int32_t kBlue = 0xFF0000;
constexpr int32_t kGreen = 0x00FF00;
constexpr int32_t kRed = 0x0000FF;
constexpr int32_t kWhite = 0xFFFFFF;

// A 100×20 white picture box with a label inside it, which the progress bar paints and writes on.
struct Gauge {
    Gauge()
    {
        picture.SetBackground(Qt::white);
        picture.resize(100, 20);
    }
    QColor At(int x, int y = 5) const { return picture.Canvas().pixelColor(x, y); }
    QColor TextColour() const { return label.palette().color(QPalette::WindowText); }

    PictureBox picture;
    QLabel label{&picture};
};

TEST(DrawProgressBar, FillsUpToThePercentageWithTheGradient)
{
    Gauge g;
    ASSERT_EQ(DrawProgressBar(50, &g.picture, &g.label, true, kWhite, kBlue, kBlue, kGreen), 0);
    EXPECT_EQ(g.label.text(), QStringLiteral("50%"));
    // Blue to cyan: green rises by x * 255 / (W + 5), blue stays.
    EXPECT_EQ(g.At(0), QColor(0, 0, 255));
    // 21 * 255 / 105 is exactly 51. For column 50, 50 * 255 / 105 ≈ 121.4 rounds to 121.
    EXPECT_EQ(g.At(21), QColor(0, int(std::nearbyint(21 * 255.0 / 105)), 255));
    EXPECT_EQ(g.At(50), QColor(0, int(std::nearbyint(50 * 255.0 / 105)), 255));
    // At 50% of 100 pixels, columns 0 to 50 are filled. From column 51 the background stays white.
    EXPECT_EQ(g.At(51), QColor(Qt::white));
    EXPECT_EQ(g.At(99), QColor(Qt::white));
    // The colour of a column is the same from the top row to the bottom row.
    EXPECT_EQ(g.At(50, 0), g.At(50, 19));
}

TEST(DrawProgressBar, RedToGreenRunsToYellow)
{
    Gauge g;
    DrawProgressBar(100, &g.picture, &g.label, true, kWhite, kBlue, kRed, kGreen);
    EXPECT_EQ(g.At(0), QColor(255, 0, 0));
    EXPECT_EQ(g.At(99), QColor(255, int(std::nearbyint(99 * 255.0 / 105)), 0));
}

TEST(DrawProgressBar, ZeroPercentStillPaintsTheFirstColumn)
{
    Gauge g;
    DrawProgressBar(0, &g.picture, &g.label, true, kWhite, kBlue, kRed, kGreen);
    EXPECT_EQ(g.label.text(), QStringLiteral("0%"));
    // At 0%, column 0 is still painted with the start colour.
    EXPECT_EQ(g.At(0), QColor(255, 0, 0));
    EXPECT_EQ(g.At(1), QColor(Qt::white));
}

TEST(DrawProgressBar, MoreThanHundredIsAFullBar)
{
    Gauge g;
    // 150% is limited to 100%, both in the text and in the filled width.
    DrawProgressBar(150, &g.picture, &g.label, true, kWhite, kBlue, kBlue, kBlue);
    EXPECT_EQ(g.label.text(), QStringLiteral("100%"));
    EXPECT_EQ(g.At(99), QColor(0, 0, 255));
}

TEST(DrawProgressBar, TextColourChangesAtFortyNine)
{
    struct Case {
        int percent;
        QColor expected;
    };
    // The text is blue up to 48% and white from 49%. At 0% it is blue.
    for (const Case& c : {Case{48, QColor(0, 0, 255)}, Case{49, QColor(Qt::white)}, Case{0, QColor(0, 0, 255)}}) {
        Gauge g;
        DrawProgressBar(c.percent, &g.picture, &g.label, true, kWhite, kBlue, kBlue, kGreen);
        EXPECT_EQ(g.TextColour(), c.expected) << c.percent;
    }
}

TEST(DrawProgressBar, WithoutTextTheLabelKeepsItsWords)
{
    Gauge g;
    g.label.setText(QStringLiteral("busy"));
    DrawProgressBar(70, &g.picture, &g.label, false, kWhite, kBlue, kBlue, kGreen);
    // When asked not to show text, the bar leaves the label's existing text unchanged.
    EXPECT_EQ(g.label.text(), QStringLiteral("busy"));
}

TEST(DrawProgressBar, ALowBoxIsRaisedToTheMinimumHeight)
{
    Gauge g;
    const TwipScale scale = TwipScale::Of(&g.picture);
    // A 200-twip box is raised to the minimum gauge height. A 400-twip box keeps its own height.
    g.picture.resize(100, scale.Y(200));
    DrawProgressBar(10, &g.picture, &g.label, true, kWhite, kBlue, kBlue, kGreen);
    EXPECT_EQ(g.picture.height(), scale.Y(kGaugeMinimumHeightTwips));
    g.picture.resize(100, scale.Y(400));
    DrawProgressBar(10, &g.picture, &g.label, true, kWhite, kBlue, kBlue, kGreen);
    EXPECT_EQ(g.picture.height(), scale.Y(400));
}

TEST(DrawProgressBar, AChannelLeavingTheRangeKeepsItsLastValue)
{
    // Red 200 rising towards 255 passes 255 at column 23 of a 100 pixel box.
    const int32_t start = 200;
    const int32_t end = 255;
    uint32_t colour = 0;
    int lastRed = 0;
    for (int x = 0; x < 40; ++x) {
        colour = GradientColumnColour(x, 100, start, end, colour);
        const int red = int(colour & 0xFF);
        if (x <= 22)
            EXPECT_EQ(red, int(std::nearbyint(200 + x * 255.0 / 105))) << x;
        else
            EXPECT_EQ(red, lastRed) << x;
        lastRed = red;
    }
    EXPECT_EQ(lastRed, 253);
}

TEST(DrawProgressBar, NoPictureIsAnError)
{
    QLabel label;
    // Without a picture box, the function returns -1.
    EXPECT_EQ(DrawProgressBar(10, nullptr, &label, true, kWhite, kBlue, kBlue, kGreen), -1);
}

}  // namespace
}  // namespace kestrel::test
