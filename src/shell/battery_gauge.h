#pragma once
// The battery gauge of the status bar: charge in percent from the cell
// voltage, and the colours the bar is drawn in.

#include <cstdint>
#include <optional>

namespace kestrel {

// Colours (0x00BBGGRR) of a gradient bar: the percentage text at 49 % or
// more and below, the left edge and the colour that drives the gradient.
struct GaugeColours {
    int32_t text = 0;
    int32_t lowText = 0;
    int32_t start = 0;
    int32_t end = 0;
    bool operator==(const GaugeColours&) const = default;
};

// (voltage - empty - 100) / (full - empty) * 100, rounded half to even and
// held within 0..100. The extra 100 mV make a cell that the probe is about
// to switch off read 0 %. Nothing when the references leave no range.
std::optional<int> BatteryPercentFor(double voltageMv, double emptyMv, double fullMv);

// A weak cell starts red; a charged one starts blue with white text.
GaugeColours BatteryGaugeColours(int percent);
// The empty gauge while no probe answers.
GaugeColours NoProbeGaugeColours();

}  // namespace kestrel
