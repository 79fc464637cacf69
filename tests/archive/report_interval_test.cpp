// The 95 % interval of the mean against two references that hold for radon
// series with a daily cycle, computed here apart from the program: a
// moving-block bootstrap with blocks of one day and the t-interval of daily
// means. Series are synthetic and made from fixed seeds: a daily cycle,
// weather as an AR(1) of hourly steps, and noise; hourly and one-minute
// records; two to fourteen whole days.
#include "archive/report_statistics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>

using namespace kestrel::archive;

namespace {

const QDateTime kStart(QDate(2026, 3, 1), QTime(23, 0), Qt::OffsetFromUTC, 3600);

struct SeriesKind {
    const char* name;
    double cycle;          // relative amplitude of the daily cycle
    double persistence;    // of the weather's AR(1), per hour
    double weather;        // sd of its hourly innovations, on the log scale
    double hourlyNoise;    // relative noise of an hourly record
    double minuteNoise;    // of a one-minute record (counting noise)
};

// The case is the first: a strong cycle in calm weather, where the
// cycle once made the interval thirty times the daily means' one.
const SeriesKind kKinds[] = {
    {"strong cycle, calm weather", 0.7, 0.90, 0.01, 0.05, 0.25},
    {"cycle and weather", 0.35, 0.93, 0.12, 0.05, 0.25},
    {"weather alone", 0.0, 0.93, 0.12, 0.05, 0.25},
    {"cycle and slow weather", 0.5, 0.98, 0.05, 0.05, 0.25},
    {"cycle, short weather, noisy", 0.35, 0.80, 0.10, 0.20, 0.50},
};

QVector<double> Values(const SeriesKind& kind, int days, int stepMinutes, unsigned seed)
{
    std::mt19937 random(seed);
    std::normal_distribution<double> weather(0, kind.weather), noise(0, 1);
    const double noiseSd = stepMinutes == 60 ? kind.hourlyNoise : kind.minuteNoise;
    QVector<double> values;
    double level = 0;
    for (int hour = 0; hour < 24 * days; ++hour) {
        level = kind.persistence * level + weather(random);
        for (int minute = 0; minute < 60; minute += stepMinutes) {
            const double phase = 2 * M_PI * (60 * hour + minute) / 1440;
            const double value = 180 * std::exp(level) * (1 + kind.cycle * std::sin(phase));
            values.append(std::max(0.0, value * (1 + noiseSd * noise(random))));
        }
    }
    return values;
}

QVector<ArchivedRecord> Records(const QVector<double>& values, int stepMinutes)
{
    QVector<ArchivedRecord> records;
    records.reserve(values.size());
    for (qsizetype i = 0; i < values.size(); ++i) {
        ArchivedRecord r;
        r.time = kStart.addSecs(60 * stepMinutes * i);
        r.rnA = float(values[i]);  // as the archive keeps them
        records.append(r);
    }
    return records;
}

double MeanOf(const QVector<double>& v)
{
    return std::accumulate(v.begin(), v.end(), 0.0) / double(v.size());
}

// Half the width of the t-interval of the means of whole days.
double DailyMeansHalfWidth(const QVector<double>& values, int perDay)
{
    QVector<double> days;
    for (qsizetype d = 0; d + perDay <= values.size(); d += perDay)
        days.append(MeanOf(values.mid(d, perDay)));
    const double mean = MeanOf(days);
    double ss = 0;
    for (double v : days)
        ss += (v - mean) * (v - mean);
    const double n = double(days.size());
    return StudentTQuantile(0.975, n - 1) * std::sqrt(ss / (n - 1)) / std::sqrt(n);
}

// Half the 2.5 % to 97.5 % width of the means of 2000 series resampled as
// blocks of one day starting anywhere (Kuensch's moving blocks).
double DayBlockBootstrapHalfWidth(const QVector<double>& values, int perDay, unsigned seed)
{
    QVector<double> prefix(values.size() + 1, 0.0);
    for (qsizetype i = 0; i < values.size(); ++i)
        prefix[i + 1] = prefix[i] + values[i];
    const qsizetype blocks = values.size() / perDay;
    std::mt19937 random(seed);
    std::uniform_int_distribution<qsizetype> start(0, values.size() - perDay);
    QVector<double> means;
    for (int b = 0; b < 2000; ++b) {
        double sum = 0;
        for (qsizetype k = 0; k < blocks; ++k) {
            const qsizetype a = start(random);
            sum += prefix[a + perDay] - prefix[a];
        }
        means.append(sum / double(blocks * perDay));
    }
    std::sort(means.begin(), means.end());
    return (means[1949] - means[49]) / 2;
}

double HalfWidth(const ConfidenceInterval& ci)
{
    return (ci.high - ci.low) / 2;
}

}  // namespace

// From five whole days on, the interval's half-width lies between 0.8 times
// the smaller and 1.25 times the larger reference. With two to four days the
// references themselves are unreliable (the daily means' t has one to three
// degrees of freedom, and both may be small by chance while the hours vary):
// there the interval is only held between 0.8 times the smaller and 3 times
// the larger.
TEST(ReportInterval, LiesBetweenTheDayBlockBootstrapAndTheDailyMeans)
{
    int compared = 0;
    for (const SeriesKind& kind : kKinds) {
        for (const int days : {2, 3, 4, 5, 7, 10, 14, 45}) {
            for (const int step : {60, 1}) {
                for (const unsigned seed : {11u, 12u, 13u}) {
                    const QVector<double> values = Values(kind, days, step, seed);
                    const ReportStatistics s = ComputeReportStatistics(Records(values, step), RadonMethod::A, 300);
                    const int perDay = 24 * 60 / step;
                    const double daily = DailyMeansHalfWidth(values, perDay);
                    const double bootstrap = DayBlockBootstrapHalfWidth(values, perDay, seed);
                    const std::string name = std::string(kind.name) + ", " + std::to_string(days) + " days at "
                                             + std::to_string(step) + " min, seed " + std::to_string(seed);
                    EXPECT_TRUE(s.interval.dailyProfileRemoved) << name;
                    if (!s.interval.valid) {
                        EXPECT_LT(s.interval.nEffective, kMinimumEffectiveSample) << name;
                        continue;
                    }
                    ++compared;
                    const double half = HalfWidth(s.interval);
                    EXPECT_GE(half, 0.8 * std::min(daily, bootstrap))
                        << name << ": " << half << " against " << daily << " and " << bootstrap;
                    EXPECT_LE(half, (days >= 5 ? 1.25 : 3.0) * std::max(daily, bootstrap))
                        << name << ": " << half << " against " << daily << " and " << bootstrap;
                }
            }
        }
    }
    // Too few effectively independent values is rare, and only at two or three days.
    EXPECT_GE(compared, 200);
}

// A cycle that repeats each day cancels out of a mean over whole days: the
// same weather and noise with a strong cycle or none give nearly the same
// interval. Under two days the cycle cannot be told apart from the weather
// and is left in, which widens the interval rather than narrowing it.
TEST(ReportInterval, DailyCycleDoesNotWidenItOverWholeDays)
{
    const SeriesKind calm = kKinds[0];
    SeriesKind flat = calm;
    flat.cycle = 0;
    for (const int step : {60, 1}) {
        const ReportStatistics cycling =
            ComputeReportStatistics(Records(Values(calm, 7, step, 5), step), RadonMethod::A, 300);
        const ReportStatistics steady =
            ComputeReportStatistics(Records(Values(flat, 7, step, 5), step), RadonMethod::A, 300);
        ASSERT_TRUE(cycling.interval.valid && steady.interval.valid);
        EXPECT_NEAR(HalfWidth(cycling.interval) / HalfWidth(steady.interval), 1, 0.3) << step << " min";
        EXPECT_EQ(cycling.interval.lagWindow, 23) << step << " min";
    }
    const QVector<double> values = Values(calm, 2, 60, 5);
    const ReportStatistics short36 = ComputeReportStatistics(Records(values.mid(0, 36), 60), RadonMethod::A, 300);
    EXPECT_FALSE(short36.interval.dailyProfileRemoved);
    const ReportStatistics whole48 = ComputeReportStatistics(Records(values, 60), RadonMethod::A, 300);
    EXPECT_TRUE(whole48.interval.dailyProfileRemoved);
}
