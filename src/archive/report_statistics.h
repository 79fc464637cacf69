#pragma once
// The figures of a measurement report, computed from archived records.
//
// Concentrations are kept in Bq/m3 here; the unit a user reads them in is a
// matter of presentation (ToUnit). Definitions a surveyor may be asked about:
// - the standard deviation is the sample one (n - 1);
// - "above the reference" means strictly greater than it;
// - hours are clock hours of the records' local time; an hour is above the
//   reference when the mean of its records is;
// - a gap is an interval between consecutive records longer than twice the
//   median interval (a probe records at a fixed interval, so anything twice
//   as long means at least one record is missing);
// - the test's duration is the time its records cover: their count times the
//   record interval, so gaps are not counted and 48 hourly records are 48 h;
// - the first hours after placement (`discardUntil`) are left out of every
//   figure, as measurement protocols ask;
// - records that conflict at one probe time (the clock was set back, the
//   probe restarted) are left out of every figure, every version of that
//   time: which one belongs to the placement cannot be told, and counting
//   both would count one probe time twice;
// - the 95 % interval of the mean: records closer than an hour apart are
//   first averaged to clock-hour means (sparser records are the series as
//   they are). A daily cycle and slow weather changes make radon values
//   hours apart strongly correlated; treating them as independent would make
//   the interval far too narrow. When every hour of the day holds at least
//   two values, the mean daily profile (each hour of the day's mean) is
//   subtracted first: a cycle that repeats each day cancels out of a mean
//   over whole days, yet left in the series it would widen the interval
//   several times over. The long-run variance is then estimated with a
//   Bartlett window one day wide, lags L = 23 hourly steps with weights
//   1 - k/(L+1) (Newey and West, 1987), giving an effective sample size
//   n_eff = n / (1 + 2 sum_k (1 - k/(L+1)) r_k), never more than n. The
//   interval is taken on the log scale, mean * exp(+-t s / mean) with
//   s = sd / sqrt(n_eff) and Student's t of n_eff - 1 degrees of freedom, so
//   it is never below zero; below kMinimumEffectiveSample no interval is
//   given at all. It takes values a day or more apart as nearly independent,
//   as a day-block bootstrap and the t-interval of daily means do: weather
//   that lasts several days makes all three too narrow;
// - the combined uncertainty adds the calibration's (stated as an expanded
//   uncertainty with coverage factor 2) to the statistical one in
//   quadrature, with Welch-Satterthwaite degrees of freedom; the conclusion
//   is drawn from the combined interval.

#include "archive/archive_types.h"

#include <QDate>
#include <QSet>
#include <QVector>

#include <optional>

namespace kestrel::archive {

enum class ConcentrationUnit { BqPerM3, PciPerL };

constexpr double kBqPerM3PerPciPerL = 37.0;
constexpr double kMinimumTestHours = 48.0;
// Below this many effectively independent values an interval of the mean
// says more about the estimator than about the building.
constexpr double kMinimumEffectiveSample = 5.0;
// What protocols discard after placement by default, and the most a user may.
constexpr int kDefaultDiscardHours = 4;
constexpr int kMaximumDiscardHours = 48;

// Reference levels in Bq/m3.
constexpr double kReferenceEuropean = 300.0;
constexpr double kReferenceUsAction = 148.0;  // 4 pCi/L
constexpr double kReferenceWho = 100.0;

// The item flags that mark a record read from a probe clock found wrong.
// The archive has no such flag yet: when it gains one, naming it here is
// all the report needs to count such records and say so on its first page.
constexpr int kWrongClockFlags = 0;

double ToUnit(double bqPerM3, ConcentrationUnit unit);
double FromUnit(double value, ConcentrationUnit unit);
// The record's value of the method when it measured it and the value is
// within what the probe can report; absent otherwise (never 0 for absent).
std::optional<double> RadonOf(const ArchivedRecord& record, RadonMethod method);

MethodCounts CountMethods(const QVector<ArchivedRecord>& records);
// The method a range's figures are given for when none is asked for: the one
// its records carry (A when they carry both; the more frequent one when the
// method changed). nullopt when no record carries one.
std::optional<RadonMethod> DefaultMethod(const MethodCounts& counts);
QString MethodName(RadonMethod method);

// Student's t quantile: the t with P(T <= t) = p for `degrees` (> 0, need not be whole).
double StudentTQuantile(double p, double degrees);

struct ValueAt {
    double value = 0;
    QDateTime time;
};

struct Range3 {  // mean, minimum and maximum of a quantity
    double mean = 0, min = 0, max = 0;
};

struct DailyMean {
    QDate date;
    int records = 0;
    bool partial = false;  // fewer records than a whole day at the record interval
    double radon = 0;
    double temperature = 0;
    double humidity = 0;
};

struct Gap {
    QDateTime from, to;  // the records either side of it
};

enum class Conclusion { Below, Above, NotDecidable };

struct ConfidenceInterval {
    bool valid = false;  // false when the effective sample is below kMinimumEffectiveSample
    double low = 0, high = 0;
    double standardError = 0;  // of the mean, Bq/m3
    int seriesValues = 0;      // the hourly means (or records an hour or more apart) it was estimated from
    bool dailyProfileRemoved = false;  // each hour of the day's mean subtracted first
    int lagWindow = 0;         // L of the Bartlett window, in steps of that series: a day less one step
    double nEffective = 0;
    double degrees = 0;        // of Student's t
    double t = 0;              // the quantile used
};

// The statistical interval widened by the calibration's uncertainty.
struct CombinedUncertainty {
    bool valid = false;            // needs the statistical interval
    bool calibrationKnown = false;
    double calibrationPercent = 0;  // expanded (k = 2), as stated
    double standard = 0;           // combined standard uncertainty, Bq/m3
    double degrees = 0;            // Welch-Satterthwaite
    double k = 0;                  // coverage factor for 95 %
    double low = 0, high = 0;
};

struct StatisticsOptions {
    RadonMethod method = RadonMethod::A;
    double referenceBqPerM3 = kReferenceEuropean;
    // Records before this instant are left out of every figure; invalid: none.
    QDateTime discardUntil;
    // The calibration factor's stated expanded uncertainty in percent.
    std::optional<double> calibrationPercent;
};

struct ReportStatistics {
    int count = 0;                 // records whose value of the method is used
    int recordsInRange = 0;        // every record of the range
    int withoutMethod = 0;         // records that did not measure the method
    int excludedValues = 0;        // records whose value of the method is out of range
    int conflicts = 0;             // records sharing a probe time with other content: in no figure
    int conflictTimes = 0;         // the probe times those records share
    int wrongClock = 0;            // records flagged as read from a wrong probe clock (kWrongClockFlags)
    int discarded = 0;             // records in the discarded start of the test
    int excludedClimate = 0;       // temperature and humidity values outside what the sensor reports
    QDateTime discardUntil;
    MethodCounts methods;
    RadonMethod method = RadonMethod::A;
    double reference = kReferenceEuropean;  // Bq/m3

    double mean = 0, median = 0, standardDeviation = 0;
    ValueAt minimum, maximum;
    int recordsAbove = 0;
    double shareRecordsAbove = 0;  // 0..1
    int hours = 0;                 // clock hours holding records
    int hoursAbove = 0;
    double shareHoursAbove = 0;    // 0..1

    Range3 temperature, humidity;
    QVector<DailyMean> dailyMeans;

    QDateTime first, last;
    double durationHours = 0;      // covered by the records: count x interval
    double spanHours = 0;          // first to last record
    double medianIntervalSeconds = 0;
    QVector<Gap> gaps;
    bool shorterThanMinimum = true;  // under 48 hours

    ConfidenceInterval interval;
    CombinedUncertainty combined;
    Conclusion conclusion = Conclusion::NotDecidable;
};

// One record reduced to what the figures need, so a year of one-minute
// records fits in a few tens of megabytes.
struct ReportSample {
    qint64 utcSeconds = 0;
    qint32 offsetSeconds = 0;
    float radon = 0;  // of the chosen method; the figures use it only when measured and plausible
    qint16 temperature = 0, humidity = 0;
    quint8 usable = 0;  // kSampleRadon | kSampleTemperature | kSampleHumidity
    QDateTime Time() const;
};
enum : quint8 { kSampleRadon = 1, kSampleTemperature = 2, kSampleHumidity = 4 };

// Takes the range's records one at a time, sorting each into used,
// discarded, without the method or excluded, and computes the figures at
// the end. Records must come in time order.
class StatisticsBuilder {
public:
    explicit StatisticsBuilder(const StatisticsOptions& options);
    void Add(const ArchivedRecord& record);
    void Add(const RecordValues& record);
    ReportStatistics Finish();
    // The samples the figures were made of (after Finish, too).
    const QVector<ReportSample>& Samples() const { return samples_; }

private:
    StatisticsOptions options_;
    std::optional<qint64> discardUntil_;  // UTC seconds
    QSet<qint64> conflictTimes_;          // probe clock seconds
    ReportStatistics s_;
    QVector<ReportSample> samples_;
};

// `records` in time order (as the archive gives them).
ReportStatistics ComputeReportStatistics(const QVector<ArchivedRecord>& records, const StatisticsOptions& options);
ReportStatistics ComputeReportStatistics(const QVector<ArchivedRecord>& records, RadonMethod method,
                                         double referenceBqPerM3);

// The long-run standard error of the mean of `values` (a series at a
// fixed step) with a Bartlett window of `lagWindow` steps; also gives n_eff.
double BartlettStandardError(const QVector<double>& values, int lagWindow, double* nEffective);
// 95 % interval of a mean on the log scale: mean * exp(+-t se / mean).
std::pair<double, double> LogScaleInterval(double mean, double standardError, double t);

}  // namespace kestrel::archive
