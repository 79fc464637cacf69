#include "views/ui/chart_scaling.h"

#include <cmath>
#include <optional>

namespace kestrel {

namespace {

constexpr double kConcentrationStep = 100;
constexpr double kConcentrationCeiling = 1000000;
constexpr double kClimateStep = 5;
constexpr int kClimateSteps = 10;

// The k of 1..10 with 5k < |value| < 5k + 5; the caller ignores k = 10.
std::optional<int> ClimateBand(double value)
{
    const double magnitude = std::abs(value);
    for (int k = 1; k <= kClimateSteps; ++k) {
        if (kClimateStep * k < magnitude && magnitude < kClimateStep * k + kClimateStep)
            return k;
    }
    return std::nullopt;
}

}  // namespace

double RoundedConcentrationMax(double maximum)
{
    for (double m = 0; m <= kConcentrationCeiling; m += kConcentrationStep) {
        if (m <= maximum && maximum < m + kConcentrationStep)
            return m + kConcentrationStep;
    }
    return maximum;
}

double RoundedClimateMin(double minimum)
{
    const std::optional<int> k = ClimateBand(minimum);
    if (!k || *k >= kClimateSteps)
        return minimum;
    return minimum < 0 ? -(kClimateStep * *k + kClimateStep) : kClimateStep * *k;
}

double RoundedClimateMax(double maximum)
{
    const std::optional<int> k = ClimateBand(maximum);
    if (!k || *k >= kClimateSteps)
        return maximum;
    return maximum < 0 ? 0 : kClimateStep * *k + kClimateStep;
}

QString ScientificLabel(double value)
{
    QString text = QString::asprintf("%.1E", value);
    const qsizetype exponent = text.indexOf(u'E');
    if (exponent > 0)
        text.insert(exponent, u' ');
    return text;
}

}  // namespace kestrel
