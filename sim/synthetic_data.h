#pragma once
// Measured data that look like a radon probe's: Rn-222 activity with a daily
// rhythm (highest in the early morning), room temperature and humidity, and
// alpha spectra with the Po-218 (6.0 MeV) and Po-214 (7.7 MeV) peaks. Every
// value is a function of the seed, the item's number and its time, so the
// same probe answers the same question the same way.

#include <array>
#include <cstdint>
#include <random>

namespace kestrel::sim {

struct Conditions {
    uint32_t activityA = 0;   // Bq/m3, method A
    uint32_t activityAC = 0;  // Bq/m3, method AC
    int temperature = 0;      // degrees C
    int humidity = 0;         // %
};

struct Record {
    uint32_t time = 0;
    Conditions conditions;
    std::array<uint32_t, 4> pulses{};
    int hv = 0;
    int algorithm = 0;
};

struct Spectrum {
    static constexpr int kChannels = 96;
    uint32_t time = 0;
    uint16_t measuringSeconds = 0;
    std::array<uint8_t, kChannels> channels{};
};

class SyntheticData {
public:
    explicit SyntheticData(uint32_t seed);

    // noiseKey picks the scatter; equal keys give equal values.
    Conditions conditionsAt(int64_t time, uint32_t noiseKey) const;
    std::array<uint32_t, 4> pulsesFor(uint32_t activity, int64_t measuringSeconds, uint32_t noiseKey) const;
    Record record(int number, uint32_t time, int periodSeconds) const;
    Spectrum spectrum(int number, uint32_t time, int measuringSeconds) const;
    uint32_t longTermActivity() const { return static_cast<uint32_t>(level_); }
    int batteryMv(int64_t time) const;

private:
    std::mt19937 generator(uint32_t stream, uint32_t key) const;
    uint32_t seed_;
    double level_;    // mean Rn-222 activity of this probe's room
    double acRatio_;  // method AC reads a little differently from method A
};

}  // namespace kestrel::sim
