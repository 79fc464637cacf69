/*
 * Table checks of the chart scaling helpers: where the concentration axis ends, how the ends of
 * the temperature and humidity axis are rounded, and how zoomed axis labels are written. Each case
 * pairs an input with its expected result, and a failure prints the input.
 */
#include "views/ui/chart_scaling.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

namespace kestrel::test {
namespace {

struct Rounding {
    double in;
    double out;
};

TEST(ChartScaling, ConcentrationMaximumGoesToTheNextHundredAbove)
{
    // Below a million an exact hundred still moves up, so 300 gives 400, yet 1000100 and 5e6 stay
    // as given.
    const Rounding cases[] = {{0, 100},         {0.4, 100},       {99.99, 100},         {200, 300},
                              {250, 300},       {300, 400},       {999950, 1000000},    {1000000, 1000100},
                              {1000099, 1000100}, {1000100, 1000100}, {5e6, 5e6}};
    for (const Rounding& c : cases)
        EXPECT_EQ(RoundedConcentrationMax(c.in), c.out) << c.in;
}

TEST(ChartScaling, ClimateAxisEndsFollowTheWorkedExamples)
{
    // minimum: inside (5k, 5k + 5) moves down to 5k, or to -(5k + 5) below zero
    const Rounding minima[] = {{18, 15}, {-7, -10}, {3, 3},   {0, 0},   {20, 20}, {-20, -20},
                               {47, 45}, {52, 52},  {-52, -52}, {60, 60}, {5.5, 5}, {-49, -50}};
    // 3, 52 and -52 are kept although they are not multiples of five.
    for (const Rounding& c : minima)
        EXPECT_EQ(RoundedClimateMin(c.in), c.out) << "min " << c.in;
    // maximum: up to 5k + 5, or to 0 below zero
    const Rounding maxima[] = {{27, 30}, {-12, 0}, {52, 52}, {60, 60}, {25, 25}, {4, 4}, {-3, -3}, {49.5, 50}};
    // 4, -3, 25, 52 and 60 are kept, -12 rises to 0 and 49.5 to 50.
    for (const Rounding& c : maxima)
        EXPECT_EQ(RoundedClimateMax(c.in), c.out) << "max " << c.in;
}

TEST(ChartScaling, ZoomedLabelsHaveASpaceBeforeTheExponent)
{
    // One digit after the point and a signed two-digit exponent, zero included.
    EXPECT_EQ(ScientificLabel(1200), QStringLiteral("1.2 E+03"));
    EXPECT_EQ(ScientificLabel(0), QStringLiteral("0.0 E+00"));
    EXPECT_EQ(ScientificLabel(240), QStringLiteral("2.4 E+02"));
    EXPECT_EQ(ScientificLabel(0.05), QStringLiteral("5.0 E-02"));
}

}  // namespace
}  // namespace kestrel::test
