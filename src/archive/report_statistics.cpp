/*
 * Turns archived records into the figures of a report. StatisticsBuilder takes records one at a
 * time, counts the ones it cannot use (conflicts, a missing or flagged value, the discarded start)
 * and keeps the rest as compact ReportSamples. Finish then computes the mean, spread, extremes,
 * time above the reference, climate ranges, duration, gaps and daily means. It also computes a 95%
 * interval of the mean that allows for autocorrelation, widens it with the calibration
 * uncertainty, and compares it with the reference. Finish must compute the median interval before
 * the daily means and the interval use it.
 */
#include "archive/report_statistics.h"

#include <QHash>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <tuple>

namespace kestrel::archive {

double ToUnit(double bqPerM3, ConcentrationUnit unit)
{
    // ToUnit and FromUnit are inverses; only pCi/L is converted and every other unit passes
    // through as Bq/m³.
    return unit == ConcentrationUnit::PciPerL ? bqPerM3 / kBqPerM3PerPciPerL : bqPerM3;
}

double FromUnit(double value, ConcentrationUnit unit)
{
    return unit == ConcentrationUnit::PciPerL ? value * kBqPerM3PerPciPerL : value;
}

std::optional<double> RadonOf(const ArchivedRecord& record, RadonMethod method)
{
    // Any method other than AC reads the A value.
    return method == RadonMethod::AC ? record.UsableRnAC() : record.UsableRnA();
}

MethodCounts CountMethods(const QVector<ArchivedRecord>& records)
{
    MethodCounts counts;
    for (const ArchivedRecord& r : records)
        counts.Add(r.rnA.has_value(), r.rnAC.has_value());
    return counts;
}

std::optional<RadonMethod> DefaultMethod(const MethodCounts& counts)
{
    if (counts.Carrying(RadonMethod::A) == 0 && counts.Carrying(RadonMethod::AC) == 0)
        return std::nullopt;
    // Ties go to A; no record carrying either method gives no default.
    return counts.Carrying(RadonMethod::AC) > counts.Carrying(RadonMethod::A) ? RadonMethod::AC : RadonMethod::A;
}

QString MethodName(RadonMethod method)
{
    return method == RadonMethod::AC ? QStringLiteral("AC") : QStringLiteral("A");
}

namespace {

// Continued fraction of the regularised incomplete beta function (modified Lentz).
double BetaContinuedFraction(double a, double b, double x)
{
    // `tiny` replaces denominators that would be zero. Each m adds an even and an odd term, and
    // the loop stops when the odd step changes h by less than 1e-15 relative; after 300 rounds the
    // current h is returned.
    constexpr double tiny = 1e-300;
    double c = 1, d = 1 - (a + b) * x / (a + 1);
    d = 1 / (std::abs(d) < tiny ? tiny : d);
    double h = d;
    for (int m = 1; m <= 300; ++m) {
        for (int odd = 0; odd < 2; ++odd) {
            const double numerator = odd == 0 ? m * (b - m) * x / ((a + 2 * m - 1) * (a + 2 * m))
                                              : -(a + m) * (a + b + m) * x / ((a + 2 * m) * (a + 2 * m + 1));
            d = 1 + numerator * d;
            d = 1 / (std::abs(d) < tiny ? tiny : d);
            c = 1 + numerator / c;
            c = std::abs(c) < tiny ? tiny : c;
            h *= d * c;
            if (odd == 1 && std::abs(d * c - 1) < 1e-15)
                return h;
        }
    }
    return h;
}

double RegularisedIncompleteBeta(double a, double b, double x)
{
    if (x <= 0)
        return 0;
    if (x >= 1)
        return 1;
    // `front` is x^a (1-x)^b / B(a,b), taken through logarithms to avoid overflow. The continued
    // fraction is used directly below (a+1)/(a+b+2), where it converges quickly, and otherwise
    // through I_x(a,b) = 1 - I_{1-x}(b,a).
    const double front =
        std::exp(std::lgamma(a + b) - std::lgamma(a) - std::lgamma(b) + a * std::log(x) + b * std::log1p(-x));
    if (x < (a + 1) / (a + b + 2))
        return front * BetaContinuedFraction(a, b, x) / a;
    return 1 - front * BetaContinuedFraction(b, a, 1 - x) / b;
}

double StudentTCdf(double t, double degrees)
{
    // `tail` is the probability beyond |t|. At t = 0 the incomplete beta is at x = 1, giving 1, so
    // tail is 0.5 and the CDF is 0.5.
    const double tail = 0.5 * RegularisedIncompleteBeta(degrees / 2, 0.5, degrees / (degrees + t * t));
    return t >= 0 ? 1 - tail : tail;
}

double Mean(const QVector<double>& values)
{
    return values.isEmpty() ? 0 : std::accumulate(values.begin(), values.end(), 0.0) / values.size();
}

// Takes a copy because nth_element reorders it. For even n the lower middle is the largest element
// left of `middle`: {4,1,3,2} gives 3 at index 2 and 2 to its left, so 2.5.
double Median(QVector<double> values)
{
    if (values.isEmpty())
        return 0;
    const qsizetype n = values.size();
    auto middle = values.begin() + n / 2;
    std::nth_element(values.begin(), middle, values.end());
    if (n % 2)
        return *middle;
    return (*std::max_element(values.begin(), middle) + *middle) / 2;
}

double SampleStandardDeviation(const QVector<double>& values, double mean)
{
    // Divides by n - 1; fewer than two values have no spread and give 0.
    if (values.size() < 2)
        return 0;
    double sum = 0;
    for (double v : values)
        sum += (v - mean) * (v - mean);
    return std::sqrt(sum / double(values.size() - 1));
}

QDateTime LocalTime(qint64 utcSeconds, int offsetSeconds)
{
    return QDateTime::fromSecsSinceEpoch(utcSeconds, Qt::OffsetFromUTC, offsetSeconds);
}

// Seconds since the epoch on the record's own clock: its local date and hour.
qint64 LocalSeconds(const ReportSample& r)
{
    return r.utcSeconds + r.offsetSeconds;
}

// Only samples whose `usable` bits meet the mask count; min and max start from the first one
// counted. With none, the mean is 0 and min and max keep Range3's defaults.
Range3 RangeOf(const QVector<ReportSample>& samples, quint8 usable, qint16 ReportSample::*field)
{
    Range3 range;
    double sum = 0;
    int n = 0;
    for (const ReportSample& r : samples) {
        if (!(r.usable & usable))
            continue;
        const double v = r.*field;
        range.min = n == 0 ? v : std::min(range.min, v);
        range.max = n == 0 ? v : std::max(range.max, v);
        sum += v;
        ++n;
    }
    range.mean = n ? sum / n : 0;
    return range;
}

void ComputeExtremes(const QVector<ReportSample>& samples, ReportStatistics& s)
{
    // Needs at least one sample, which Finish ensures. Strict comparisons keep the earliest sample
    // on ties.
    const ReportSample* low = &samples.first();
    const ReportSample* high = low;
    for (const ReportSample& r : samples) {
        low = r.radon < low->radon ? &r : low;
        high = r.radon > high->radon ? &r : high;
    }
    s.minimum = {low->radon, low->Time()};
    s.maximum = {high->radon, high->Time()};
}

void ComputeHoursAbove(const QVector<ReportSample>& samples, ReportStatistics& s)
{
    QHash<qint64, std::pair<double, int>> hours;
    for (const ReportSample& r : samples) {
        // Keyed by local clock hour, so only hours holding data count. With 10 such hours and 3
        // whose mean is strictly above the reference, shareHoursAbove is 0.3.
        auto& [sum, n] = hours[LocalSeconds(r) / 3600];
        sum += r.radon;
        ++n;
    }
    s.hours = int(hours.size());
    for (const auto& [sum, n] : hours)
        s.hoursAbove += sum / n > s.reference ? 1 : 0;
    s.shareHoursAbove = s.hours ? double(s.hoursAbove) / s.hours : 0;
}

qint64 LocalDay(const ReportSample& r)
{
    const qint64 local = LocalSeconds(r);
    // Floor division, as in the hourly means, so local times before the epoch fall in day -1
    // rather than day 0.
    return local >= 0 ? local / 86400 : (local - 86399) / 86400;
}

void ComputeDailyMeans(const QVector<ReportSample>& samples, ReportStatistics& s)
{
    QVector<std::pair<int, int>> climateCounts;  // per day: temperatures and humidities used
    qint64 currentDay = 0;
    for (const ReportSample& r : samples) {
        const qint64 day = LocalDay(r);
        // Groups consecutive samples of one local day, dated from the day's first sample.
        if (s.dailyMeans.isEmpty() || day != currentDay) {
            currentDay = day;
            s.dailyMeans.append(DailyMean{r.Time().date(), 0, false, 0, 0, 0});
            climateCounts.append({0, 0});
        }
        DailyMean& mean = s.dailyMeans.last();
        ++mean.records;
        mean.radon += r.radon;
        if (r.usable & kSampleTemperature) {
            mean.temperature += r.temperature;
            ++climateCounts.last().first;
        }
        if (r.usable & kSampleHumidity) {
            mean.humidity += r.humidity;
            ++climateCounts.last().second;
        }
    }
    // A whole day holds a record every interval; a record fewer is a partial day.
    const int wholeDay = s.medianIntervalSeconds > 0 ? int(std::floor(86400 / s.medianIntervalSeconds + 1e-9)) : 1;
    for (qsizetype i = 0; i < s.dailyMeans.size(); ++i) {
        DailyMean& day = s.dailyMeans[i];
        day.radon /= day.records;
        // Temperature and humidity are averaged only over samples carrying them, and are 0 when a
        // day has none.
        day.temperature = climateCounts[i].first ? day.temperature / climateCounts[i].first : 0;
        day.humidity = climateCounts[i].second ? day.humidity / climateCounts[i].second : 0;
        day.partial = day.records < wholeDay;
    }
}

void ComputeDurationAndGaps(const QVector<ReportSample>& samples, ReportStatistics& s)
{
    s.first = samples.first().Time();
    s.last = samples.last().Time();
    // The span runs from first to last sample, while durationHours counts samples times the median
    // interval, so gaps do not lengthen it: 288 samples at 600 s are 48 h.
    s.spanHours = (samples.last().utcSeconds - samples.first().utcSeconds) / 3600.0;
    QVector<double> intervals;
    intervals.reserve(samples.size());
    for (qsizetype i = 1; i < samples.size(); ++i)
        intervals.append(double(samples[i].utcSeconds - samples[i - 1].utcSeconds));
    s.medianIntervalSeconds = Median(intervals);
    for (qsizetype i = 1; i < samples.size(); ++i) {
        // A step of more than twice the median is a gap: at a 600 s median, 1500 s is a gap and
        // 1200 s is not. A single sample has no intervals, a median of 0 and a duration of 0.
        if (intervals[i - 1] > 2 * s.medianIntervalSeconds)
            s.gaps.append(Gap{samples[i - 1].Time(), samples[i].Time()});
    }
    s.durationHours = samples.size() * s.medianIntervalSeconds / 3600.0;
    s.shorterThanMinimum = s.durationHours < kMinimumTestHours;
}

// The series the interval is estimated from, each value with its step of
// the day, so a daily cycle can be told apart from what varies between days.
struct DaySeries {
    // Either the records themselves or their clock-hour means, in time order.
    QVector<double> values;
    // Parallel to `values`; RemoveDailyProfile uses it as an index into its per-slot sums.
    QVector<int> slotOfDay;  // 0 .. perDay - 1
    int perDay = 24;
};

qint64 FloorDiv(qint64 a, qint64 b)
{
    // Rounds toward negative infinity for a positive divisor: FloorDiv(-1, 3600) is -1, not 0.
    return a >= 0 ? a / b : (a - b + 1) / b;
}

// Records closer than an hour apart become clock-hour means; sparser
// records are a series as they are.
DaySeries CorrelationSeries(const QVector<ReportSample>& samples, double intervalSeconds)
{
    DaySeries series;
    if (intervalSeconds >= 3600) {
        // A 7200 s interval gives 12 slots; intervals over 16 h round to one slot a day. The slot
        // comes from the UTC second of the day, clamped so rounding cannot go past the last slot.
        series.perDay = std::max(1, int(std::lround(86400 / intervalSeconds)));
        for (const ReportSample& r : samples) {
            const qint64 secondOfDay = r.utcSeconds - 86400 * FloorDiv(r.utcSeconds, 86400);
            series.values.append(r.radon);
            series.slotOfDay.append(std::min(series.perDay - 1, int(secondOfDay / intervalSeconds)));
        }
        return series;
    }
    qint64 hour = 0;
    double sum = 0;
    int n = 0;
    // Appends the current hour's mean with its UTC hour of day, 0..23, matching the default 24
    // slots.
    auto close = [&] {
        series.values.append(sum / n);
        series.slotOfDay.append(int(hour - 24 * FloorDiv(hour, 24)));
    };
    for (const ReportSample& r : samples) {
        const qint64 h = FloorDiv(r.utcSeconds, 3600);
        // Only consecutive records are pooled, so time order is needed for each hour to become one
        // value.
        if (n > 0 && h != hour) {
            close();
            sum = 0;
            n = 0;
        }
        hour = h;
        sum += r.radon;
        ++n;
    }
    if (n > 0)
        close();
    return series;
}

// Subtracts from each value the mean of its step of the day (adding back
// the overall mean), when every step of the day holds at least two values:
// with fewer, the daily cycle cannot be told apart from a change between
// days, and it is left in, which widens the interval.
bool RemoveDailyProfile(DaySeries& series)
{
    if (series.perDay < 2)
        return false;  // records a day or more apart carry no daily cycle to take out
    QVector<double> sums(series.perDay, 0.0);
    QVector<int> counts(series.perDay, 0);
    for (qsizetype i = 0; i < series.values.size(); ++i) {
        sums[series.slotOfDay[i]] += series.values[i];
        ++counts[series.slotOfDay[i]];
    }
    // Every slot needs at least two values, so a sub-hourly series must cover each UTC hour on at
    // least two days.
    if (*std::min_element(counts.begin(), counts.end()) < 2)
        return false;
    const double mean = Mean(series.values);
    for (qsizetype i = 0; i < series.values.size(); ++i)
        series.values[i] += mean - sums[series.slotOfDay[i]] / counts[series.slotOfDay[i]];
    return true;
}

ConfidenceInterval MeanInterval(const QVector<ReportSample>& samples, double mean, double intervalSeconds)
{
    ConfidenceInterval ci;
    DaySeries series = CorrelationSeries(samples, intervalSeconds);
    ci.seriesValues = int(series.values.size());
    ci.dailyProfileRemoved = RemoveDailyProfile(series);
    // Lags up to one step short of a day: weights 1 - k/perDay, a window one day wide.
    ci.lagWindow = std::max(0, std::min(series.perDay - 1, ci.seriesValues - 1));
    ci.standardError = BartlettStandardError(series.values, ci.lagWindow, &ci.nEffective);
    // Below the minimum effective sample the interval stays invalid, but the standard error and
    // effective count are kept for the report.
    if (ci.nEffective < kMinimumEffectiveSample)
        return ci;
    ci.valid = true;
    ci.degrees = ci.nEffective - 1;
    // The 0.975 quantile makes a two-sided 95% interval. It is centred on the mean of all samples,
    // while its width comes from the correlation series.
    ci.t = StudentTQuantile(0.975, ci.degrees);
    std::tie(ci.low, ci.high) = LogScaleInterval(mean, ci.standardError, ci.t);
    return ci;
}

CombinedUncertainty Combine(const ConfidenceInterval& ci, double mean, std::optional<double> calibrationPercent)
{
    CombinedUncertainty c;
    c.calibrationKnown = calibrationPercent.has_value();
    // The calibration fields are filled even when the interval is invalid, so the report can still
    // state the calibration.
    c.calibrationPercent = calibrationPercent.value_or(0);
    if (!ci.valid)
        return c;
    c.valid = true;
    // The calibration percentage is an expanded uncertainty at k = 2, so its standard part is mean
    // x percent / 200: a mean of 200 at 10% gives 10.
    const double calibration = mean * c.calibrationPercent / 200;  // stated at k = 2
    c.standard = std::hypot(ci.standardError, calibration);
    // Welch-Satterthwaite: the calibration's part has infinite degrees of freedom.
    c.degrees = ci.standardError > 0 ? ci.degrees * std::pow(c.standard / ci.standardError, 4) : 1e9;
    c.k = StudentTQuantile(0.975, std::min(c.degrees, 1e9));
    std::tie(c.low, c.high) = LogScaleInterval(mean, c.standard, c.k);
    return c;
}

Conclusion Conclude(const CombinedUncertainty& c, double reference)
{
    // Compares the unrounded interval, with strict inequalities; an end exactly on the reference
    // is NotDecidable.
    if (!c.valid)
        return Conclusion::NotDecidable;
    if (c.high < reference)
        return Conclusion::Below;
    if (c.low > reference)
        return Conclusion::Above;
    return Conclusion::NotDecidable;
}

}  // namespace

double StudentTQuantile(double p, double degrees)
{
    // The distribution is symmetric, so p below 0.5 is the negated quantile of 1 - p.
    if (p == 0.5)
        return 0;
    if (p < 0.5)
        return -StudentTQuantile(1 - p, degrees);
    double low = 0, high = 1;
    // Doubles the upper bound from 1 until it reaches p, with 1e12 as a limit for p too close to
    // 1. It then halves the bracket up to 200 times, to a relative width of 1e-12; p = 0.975 with
    // many degrees gives about 1.96.
    while (StudentTCdf(high, degrees) < p && high < 1e12)
        high *= 2;
    for (int i = 0; i < 200 && high - low > 1e-12 * high; ++i) {
        const double mid = (low + high) / 2;
        (StudentTCdf(mid, degrees) < p ? low : high) = mid;
    }
    return (low + high) / 2;
}

double BartlettStandardError(const QVector<double>& values, int lagWindow, double* nEffective)
{
    // With fewer than two values, or all values equal, the effective count stays n and the
    // standard error is 0.
    const qsizetype n = values.size();
    *nEffective = double(n);
    if (n < 2)
        return 0;
    const double mean = Mean(values);
    auto autocovariance = [&](int lag) {
        double sum = 0;
        for (qsizetype i = 0; i + lag < n; ++i)
            sum += (values[i] - mean) * (values[i + lag] - mean);
        // Every lag is divided by n rather than by the number of pairs, which shrinks the longer
        // lags.
        return sum / double(n);
    };
    const double variance = autocovariance(0);
    if (variance <= 0)
        return 0;
    double factor = 1;
    for (int k = 1; k <= lagWindow && k < n; ++k)
        factor += 2 * (1 - double(k) / (lagWindow + 1)) * autocovariance(k) / variance;
    // A negative correlation never makes the data worth more than its count.
    *nEffective = factor > 1 ? double(n) / factor : double(n);
    return SampleStandardDeviation(values, mean) / std::sqrt(*nEffective);
}

std::pair<double, double> LogScaleInterval(double mean, double standardError, double t)
{
    if (mean <= 0)
        return {0, t * standardError};
    // The interval is multiplicative and never goes below zero. A mean of 100, an error of 10 and
    // t = 2 give a spread of e^0.2, about 1.221, so 81.9 to 122.1. A mean of 0 or less falls back
    // to 0 up to t x error.
    const double spread = std::exp(t * standardError / mean);
    return {mean / spread, mean * spread};
}

QDateTime ReportSample::Time() const
{
    return LocalTime(utcSeconds, offsetSeconds);
}

StatisticsBuilder::StatisticsBuilder(const StatisticsOptions& options) : options_(options)
{
    // Without a valid discardUntil, discardUntil_ stays empty and no record is discarded.
    if (options.discardUntil.isValid())
        discardUntil_ = options.discardUntil.toSecsSinceEpoch();
    s_.method = options.method;
    s_.reference = options.referenceBqPerM3;
    s_.discardUntil = options.discardUntil;
}

void StatisticsBuilder::Add(const ArchivedRecord& r)
{
    RecordValues values;
    values.utcSeconds = r.time.toSecsSinceEpoch();
    // Keeps the record's own offset, so local hours and days follow the clock the record was taken
    // by.
    values.offsetSeconds = r.time.offsetFromUtc();
    values.rnA = r.rnA;
    values.rnAC = r.rnAC;
    values.temperature = r.temperature;
    values.humidity = r.humidity;
    values.flags = r.flags;
    Add(values);
}

void StatisticsBuilder::Add(const RecordValues& r)
{
    // The order of checks matters. Every record counts toward recordsInRange, the method counts
    // and the wrong-clock count. A conflicting record stops there and is not counted as flagged,
    // missing or discarded.
    auto has = [&r](int flag) { return (r.flags & flag) != 0; };
    ++s_.recordsInRange;
    s_.methods.Add(r.rnA.has_value(), r.rnAC.has_value());
    s_.wrongClock += has(kWrongClockFlags) ? 1 : 0;
    if (has(kConflict)) {
        ++s_.conflicts;
        // Stored by local time; its size becomes conflictTimes, which JudgeData turns into hours.
        conflictTimes_.insert(r.utcSeconds + r.offsetSeconds);
        return;
    }
    // The two climate flags count separately, so one record can add 2 here yet still be kept for
    // its radon.
    s_.excludedClimate += (has(kTemperatureOutOfRange) ? 1 : 0) + (has(kHumidityOutOfRange) ? 1 : 0);
    const bool ac = options_.method == RadonMethod::AC;
    const std::optional<double>& measured = ac ? r.rnAC : r.rnA;
    if (!measured) {
        ++s_.withoutMethod;
        return;
    }
    if (has(ac ? kRnACOutOfRange : kRnAOutOfRange)) {
        ++s_.excludedValues;
        return;
    }
    if (discardUntil_ && r.utcSeconds < *discardUntil_) {
        ++s_.discarded;
        return;
    }
    ReportSample sample;
    sample.utcSeconds = r.utcSeconds;
    sample.offsetSeconds = r.offsetSeconds;
    sample.radon = float(*measured);
    sample.usable = kSampleRadon;
    // A flagged climate value is left out of the climate figures by not setting its bit; the value
    // is cast to qint16.
    if (!has(kTemperatureOutOfRange)) {
        sample.temperature = qint16(r.temperature);
        sample.usable |= kSampleTemperature;
    }
    if (!has(kHumidityOutOfRange)) {
        sample.humidity = qint16(r.humidity);
        sample.usable |= kSampleHumidity;
    }
    samples_.append(sample);
}

ReportStatistics StatisticsBuilder::Finish()
{
    ReportStatistics s = s_;
    s.count = int(samples_.size());
    s.conflictTimes = int(conflictTimes_.size());
    // Filled before the early return, so a range with no usable samples still carries its
    // calibration.
    s.combined.calibrationKnown = options_.calibrationPercent.has_value();
    s.combined.calibrationPercent = options_.calibrationPercent.value_or(0);
    if (samples_.isEmpty())
        return s;
    QVector<double> radon;
    radon.reserve(samples_.size());
    for (const ReportSample& r : samples_)
        radon.append(r.radon);
    s.mean = Mean(radon);
    s.median = Median(radon);
    s.standardDeviation = SampleStandardDeviation(radon, s.mean);
    ComputeExtremes(samples_, s);
    s.recordsAbove = int(std::count_if(radon.begin(), radon.end(), [&](double v) { return v > s.reference; }));
    // Cannot divide by zero, since an empty sample list returned above.
    s.shareRecordsAbove = double(s.recordsAbove) / s.count;
    ComputeHoursAbove(samples_, s);
    s.temperature = RangeOf(samples_, kSampleTemperature, &ReportSample::temperature);
    s.humidity = RangeOf(samples_, kSampleHumidity, &ReportSample::humidity);
    // Must come before the daily means and the interval, which read the median interval it sets.
    ComputeDurationAndGaps(samples_, s);
    ComputeDailyMeans(samples_, s);
    s.interval = MeanInterval(samples_, s.mean, s.medianIntervalSeconds);
    s.combined = Combine(s.interval, s.mean, options_.calibrationPercent);
    s.conclusion = Conclude(s.combined, s.reference);
    return s;
}

ReportStatistics ComputeReportStatistics(const QVector<ArchivedRecord>& records, const StatisticsOptions& options)
{
    StatisticsBuilder builder(options);
    for (const ArchivedRecord& r : records)
        builder.Add(r);
    return builder.Finish();
}

ReportStatistics ComputeReportStatistics(const QVector<ArchivedRecord>& records, RadonMethod method,
                                         double referenceBqPerM3)
{
    // Leaves all other options at their defaults, including no discarded start and no calibration.
    StatisticsOptions options;
    options.method = method;
    options.referenceBqPerM3 = referenceBqPerM3;
    return ComputeReportStatistics(records, options);
}

}  // namespace kestrel::archive
