#include "synthetic_data.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kestrel::sim {

namespace {

enum Stream : uint32_t { kProbe = 1, kConditions, kPulses, kSpectrum };

constexpr double kPo218Channel = 60.0;  // 6.0 MeV
constexpr double kPo214Channel = 77.0;  // 7.7 MeV
constexpr double kPeakWidth = 1.6;      // channels (sigma)

double HourOfDay(int64_t time)
{
    const int64_t second = ((time % 86400) + 86400) % 86400;
    return second / 3600.0;
}

// Part of the daily cycle, 1 at the given hour and -1 twelve hours later.
double DailyWave(int64_t time, double peakHour)
{
    return std::cos(2 * std::numbers::pi * (HourOfDay(time) - peakHour) / 24.0);
}

// An alpha peak: Gaussian, with the low-energy tail of alphas that lost energy on the way.
double AlphaPeak(int channel, double centre)
{
    const double d = channel - centre;
    const double gauss = std::exp(-d * d / (2 * kPeakWidth * kPeakWidth));
    return d < 0 ? gauss + 0.12 * std::exp(d / 5.0) : gauss;
}

uint8_t PoissonCount(double mean, std::mt19937& random)
{
    if (mean <= 0)
        return 0;
    std::poisson_distribution<int> count(mean);
    return static_cast<uint8_t>(std::min(255, count(random)));
}

}  // namespace

SyntheticData::SyntheticData(uint32_t seed) : seed_(seed)
{
    std::mt19937 random = generator(kProbe, 0);
    level_ = std::uniform_real_distribution<double>(70.0, 220.0)(random);
    acRatio_ = std::uniform_real_distribution<double>(0.9, 1.1)(random);
}

std::mt19937 SyntheticData::generator(uint32_t stream, uint32_t key) const
{
    std::seed_seq sequence{seed_, stream, key};
    return std::mt19937(sequence);
}

Conditions SyntheticData::conditionsAt(int64_t time, uint32_t noiseKey) const
{
    std::mt19937 random = generator(kConditions, noiseKey);
    std::normal_distribution<double> scatter(0.0, 1.0);
    const double activity = std::max(0.0, level_ * (1.0 + 0.45 * DailyWave(time, 5.0)) * (1.0 + 0.1 * scatter(random)));
    Conditions conditions;
    conditions.activityA = static_cast<uint32_t>(std::lround(activity));
    conditions.activityAC = static_cast<uint32_t>(std::lround(activity * acRatio_));
    const double temperature = 21.5 + 3.0 * DailyWave(time, 15.0) + 0.3 * scatter(random);
    conditions.temperature = static_cast<int>(std::clamp(std::lround(temperature), 18L, 25L));
    const double humidity = 47.0 - 10.0 * DailyWave(time, 15.0) + 1.5 * scatter(random);
    conditions.humidity = static_cast<int>(std::clamp(std::lround(humidity), 35L, 60L));
    return conditions;
}

std::array<uint32_t, 4> SyntheticData::pulsesFor(uint32_t activity, int64_t measuringSeconds, uint32_t noiseKey) const
{
    std::mt19937 random = generator(kPulses, noiseKey);
    const double expected = activity * std::max<int64_t>(measuringSeconds, 0) / 200.0;
    const std::array<double, 4> shares{1.0, 0.85, 0.6, 0.05};
    std::array<uint32_t, 4> pulses{};
    for (size_t i = 0; i < pulses.size(); ++i) {
        const double mean = expected * shares[i];
        pulses[i] = mean > 0 ? static_cast<uint32_t>(std::poisson_distribution<int64_t>(mean)(random)) : 0;
    }
    return pulses;
}

Record SyntheticData::record(int number, uint32_t time, int periodSeconds) const
{
    Record record;
    record.time = time;
    record.conditions = conditionsAt(time, static_cast<uint32_t>(number));
    record.pulses = pulsesFor(record.conditions.activityA, periodSeconds, static_cast<uint32_t>(number));
    return record;
}

Spectrum SyntheticData::spectrum(int number, uint32_t time, int measuringSeconds) const
{
    std::mt19937 random = generator(kSpectrum, static_cast<uint32_t>(number));
    const double activity = conditionsAt(time, static_cast<uint32_t>(number)).activityA;
    const double hours = measuringSeconds / 3600.0;
    const double po218 = 0.7 * activity * hours;
    const double po214 = 0.85 * po218;
    Spectrum spectrum;
    spectrum.time = time;
    spectrum.measuringSeconds = static_cast<uint16_t>(std::clamp(measuringSeconds, 0, 65535));
    for (int channel = 0; channel < Spectrum::kChannels; ++channel) {
        const double background = 1.5 * hours * std::exp(-channel / 12.0);
        const double mean = background + po218 * AlphaPeak(channel, kPo218Channel) + po214 * AlphaPeak(channel, kPo214Channel);
        spectrum.channels[channel] = PoissonCount(mean, random);
    }
    return spectrum;
}

int SyntheticData::batteryMv(int64_t time) const
{
    // Charging on USB by day, a little lower by night.
    return 3900 + static_cast<int>(std::lround(150.0 * DailyWave(time, 14.0))) + static_cast<int>(seed_ % 40);
}

}  // namespace kestrel::sim
