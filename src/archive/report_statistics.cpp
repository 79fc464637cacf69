#include "archive/report_statistics.h"

#include <QMap>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace kestrel::archive {

double ToUnit(double bqPerM3, ConcentrationUnit unit)
{
    return unit == ConcentrationUnit::PciPerL ? bqPerM3 / kBqPerM3PerPciPerL : bqPerM3;
}

double FromUnit(double value, ConcentrationUnit unit)
{
    return unit == ConcentrationUnit::PciPerL ? value * kBqPerM3PerPciPerL : value;
}

std::optional<double> RadonOf(const ArchivedRecord& record, RadonMethod method)
{
    return method == RadonMethod::AC ? record.UsableRnAC() : record.UsableRnA();
}

MethodCounts CountMethods(const QVector<ArchivedRecord>& records)
{
    MethodCounts counts;
    for (const ArchivedRecord& r : records) {
        if (r.rnA && r.rnAC)
            ++counts.both;
        else if (r.rnA)
            ++counts.onlyA;
        else if (r.rnAC)
            ++counts.onlyAC;
    }
    return counts;
}

std::optional<RadonMethod> DefaultMethod(const MethodCounts& counts)
{
    if (counts.Carrying(RadonMethod::A) == 0 && counts.Carrying(RadonMethod::AC) == 0)
        return std::nullopt;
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
    const double front =
        std::exp(std::lgamma(a + b) - std::lgamma(a) - std::lgamma(b) + a * std::log(x) + b * std::log1p(-x));
    if (x < (a + 1) / (a + b + 2))
        return front * BetaContinuedFraction(a, b, x) / a;
    return 1 - front * BetaContinuedFraction(b, a, 1 - x) / b;
}

double StudentTCdf(double t, double degrees)
{
    const double tail = 0.5 * RegularisedIncompleteBeta(degrees / 2, 0.5, degrees / (degrees + t * t));
    return t >= 0 ? 1 - tail : tail;
}

double Mean(const QVector<double>& values)
{
    return values.isEmpty() ? 0 : std::accumulate(values.begin(), values.end(), 0.0) / values.size();
}

double Median(QVector<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double SampleStandardDeviation(const QVector<double>& values, double mean)
{
    if (values.size() < 2)
        return 0;
    double sum = 0;
    for (double v : values)
        sum += (v - mean) * (v - mean);
    return std::sqrt(sum / double(values.size() - 1));
}

// Over the values the sensor could report; flagged ones are left out.
Range3 RangeOf(const QVector<ArchivedRecord>& records, std::optional<int> (ArchivedRecord::*usable)() const)
{
    Range3 range;
    double sum = 0;
    int n = 0;
    for (const ArchivedRecord& r : records) {
        const std::optional<int> value = (r.*usable)();
        if (!value)
            continue;
        const double v = *value;
        range.min = n == 0 ? v : std::min(range.min, v);
        range.max = n == 0 ? v : std::max(range.max, v);
        sum += v;
        ++n;
    }
    range.mean = n ? sum / n : 0;
    return range;
}

void ComputeExtremes(const QVector<ArchivedRecord>& records, RadonMethod method, ReportStatistics& s)
{
    s.minimum = {*RadonOf(records.first(), method), records.first().time};
    s.maximum = s.minimum;
    for (const ArchivedRecord& r : records) {
        const double v = *RadonOf(r, method);
        if (v < s.minimum.value)
            s.minimum = {v, r.time};
        if (v > s.maximum.value)
            s.maximum = {v, r.time};
    }
}

// Clock hours of local time, keyed by the record's local date and hour.
void ComputeHoursAbove(const QVector<ArchivedRecord>& records, ReportStatistics& s)
{
    QMap<qint64, std::pair<double, int>> hours;
    for (const ArchivedRecord& r : records) {
        const qint64 key = r.time.date().toJulianDay() * 24 + r.time.time().hour();
        auto& [sum, n] = hours[key];
        sum += *RadonOf(r, s.method);
        ++n;
    }
    s.hours = int(hours.size());
    for (const auto& [sum, n] : hours)
        s.hoursAbove += sum / n > s.reference ? 1 : 0;
    s.shareHoursAbove = s.hours ? double(s.hoursAbove) / s.hours : 0;
}

void ComputeDailyMeans(const QVector<ArchivedRecord>& records, ReportStatistics& s)
{
    QVector<std::pair<int, int>> climateCounts;  // per day: temperatures and humidities used
    for (const ArchivedRecord& r : records) {
        const QDate date = r.time.date();
        if (s.dailyMeans.isEmpty() || s.dailyMeans.last().date != date) {
            s.dailyMeans.append(DailyMean{date, 0, 0, 0, 0});
            climateCounts.append({0, 0});
        }
        DailyMean& day = s.dailyMeans.last();
        ++day.records;
        day.radon += *RadonOf(r, s.method);
        if (const std::optional<int> t = r.UsableTemperature()) {
            day.temperature += *t;
            ++climateCounts.last().first;
        }
        if (const std::optional<int> h = r.UsableHumidity()) {
            day.humidity += *h;
            ++climateCounts.last().second;
        }
    }
    for (qsizetype i = 0; i < s.dailyMeans.size(); ++i) {
        DailyMean& day = s.dailyMeans[i];
        day.radon /= day.records;
        day.temperature = climateCounts[i].first ? day.temperature / climateCounts[i].first : 0;
        day.humidity = climateCounts[i].second ? day.humidity / climateCounts[i].second : 0;
    }
}

void ComputeDurationAndGaps(const QVector<ArchivedRecord>& records, ReportStatistics& s)
{
    s.first = records.first().time;
    s.last = records.last().time;
    s.durationHours = s.first.secsTo(s.last) / 3600.0;
    s.shorterThanMinimum = s.durationHours < kMinimumTestHours;
    QVector<double> intervals;
    intervals.reserve(records.size());
    for (qsizetype i = 1; i < records.size(); ++i)
        intervals.append(double(records[i - 1].time.secsTo(records[i].time)));
    s.medianIntervalSeconds = Median(intervals);
    for (qsizetype i = 1; i < records.size(); ++i) {
        if (intervals[i - 1] > 2 * s.medianIntervalSeconds)
            s.gaps.append(Gap{records[i - 1].time, records[i].time});
    }
}

ConfidenceInterval MeanInterval(const QVector<double>& values, double mean, double sd)
{
    ConfidenceInterval ci;
    const int n = int(values.size());
    ci.r1 = std::clamp(Lag1Autocorrelation(values), 0.0, 0.99);
    ci.nEffective = n * (1 - ci.r1) / (1 + ci.r1);
    if (ci.nEffective < 2)
        return ci;
    ci.valid = true;
    ci.t = StudentTQuantile(0.975, ci.nEffective - 1);
    const double half = ci.t * sd / std::sqrt(ci.nEffective);
    ci.low = mean - half;
    ci.high = mean + half;
    return ci;
}

Conclusion Conclude(const ConfidenceInterval& ci, double reference)
{
    if (!ci.valid)
        return Conclusion::NotDecidable;
    if (ci.high < reference)
        return Conclusion::Below;
    if (ci.low > reference)
        return Conclusion::Above;
    return Conclusion::NotDecidable;
}

}  // namespace

double StudentTQuantile(double p, double degrees)
{
    if (p == 0.5)
        return 0;
    if (p < 0.5)
        return -StudentTQuantile(1 - p, degrees);
    double low = 0, high = 1;
    while (StudentTCdf(high, degrees) < p && high < 1e12)
        high *= 2;
    for (int i = 0; i < 200 && high - low > 1e-12 * high; ++i) {
        const double mid = (low + high) / 2;
        (StudentTCdf(mid, degrees) < p ? low : high) = mid;
    }
    return (low + high) / 2;
}

double Lag1Autocorrelation(const QVector<double>& values)
{
    if (values.size() < 3)
        return 0;
    const double mean = Mean(values);
    double numerator = 0, denominator = 0;
    for (qsizetype i = 0; i < values.size(); ++i) {
        const double d = values[i] - mean;
        denominator += d * d;
        if (i + 1 < values.size())
            numerator += d * (values[i + 1] - mean);
    }
    return denominator > 0 ? numerator / denominator : 0;
}

ReportStatistics ComputeReportStatistics(const QVector<ArchivedRecord>& all, RadonMethod method,
                                         double referenceBqPerM3)
{
    ReportStatistics s;
    s.method = method;
    s.reference = referenceBqPerM3;
    s.recordsInRange = int(all.size());
    s.methods = CountMethods(all);
    QVector<ArchivedRecord> records;
    records.reserve(all.size());
    for (const ArchivedRecord& r : all) {
        s.conflicts += r.Has(kConflict) ? 1 : 0;
        const bool measured = method == RadonMethod::AC ? r.rnAC.has_value() : r.rnA.has_value();
        if (!measured)
            ++s.withoutMethod;
        else if (!RadonOf(r, method))
            ++s.excludedValues;
        else
            records.append(r);
    }
    s.count = int(records.size());
    if (records.isEmpty())
        return s;
    QVector<double> radon;
    radon.reserve(records.size());
    for (const ArchivedRecord& r : records)
        radon.append(*RadonOf(r, method));
    s.mean = Mean(radon);
    s.median = Median(radon);
    s.standardDeviation = SampleStandardDeviation(radon, s.mean);
    ComputeExtremes(records, method, s);
    s.recordsAbove = int(std::count_if(radon.begin(), radon.end(), [&](double v) { return v > s.reference; }));
    s.shareRecordsAbove = double(s.recordsAbove) / s.count;
    ComputeHoursAbove(records, s);
    s.temperature = RangeOf(records, &ArchivedRecord::UsableTemperature);
    s.humidity = RangeOf(records, &ArchivedRecord::UsableHumidity);
    ComputeDailyMeans(records, s);
    ComputeDurationAndGaps(records, s);
    s.interval = MeanInterval(radon, s.mean, s.standardDeviation);
    s.conclusion = Conclude(s.interval, s.reference);
    return s;
}

}  // namespace kestrel::archive
