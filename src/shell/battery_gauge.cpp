#include "shell/battery_gauge.h"

#include <algorithm>
#include <cmath>

namespace kestrel {

namespace {

constexpr int32_t kRed = 0x0000FF;
constexpr int32_t kGreen = 0x00FF00;
constexpr int32_t kBlue = 0xFF0000;
constexpr int32_t kWhite = 0xFFFFFF;
constexpr int32_t kLightBlue = 0xE6D8AD;

}  // namespace

std::optional<int> BatteryPercentFor(double voltageMv, double emptyMv, double fullMv)
{
    const double percent = (voltageMv - emptyMv - 100) / (fullMv - emptyMv) * 100;
    if (std::isnan(percent))
        return std::nullopt;
    // nearbyint follows the default rounding mode: a half goes to the even neighbour.
    return static_cast<int>(std::nearbyint(std::clamp(percent, 0.0, 100.0)));
}

GaugeColours BatteryGaugeColours(int percent)
{
    if (percent < 50)
        return {kBlue, kBlue, kRed, kGreen};
    return {kWhite, kLightBlue, kBlue, kGreen};
}

GaugeColours NoProbeGaugeColours()
{
    return {kWhite, kBlue, kRed, kGreen};
}

}  // namespace kestrel
