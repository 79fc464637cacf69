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
// - the 95 % confidence interval of the mean uses an effective sample size
//   n_eff = n (1 - r1) / (1 + r1), r1 the lag-1 autocorrelation clamped to
//   [0, 0.99], and Student's t with n_eff - 1 degrees of freedom. Radon
//   values a few minutes or an hour apart are strongly correlated, and
//   treating them as independent would make the interval far too narrow.

#include "archive/archive_types.h"

#include <QDate>
#include <QVector>

#include <optional>

namespace kestrel::archive {

enum class ConcentrationUnit { BqPerM3, PciPerL };

constexpr double kBqPerM3PerPciPerL = 37.0;
constexpr double kMinimumTestHours = 48.0;

// Reference levels in Bq/m3.
constexpr double kReferenceEuropean = 300.0;
constexpr double kReferenceUsAction = 148.0;  // 4 pCi/L
constexpr double kReferenceWho = 100.0;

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
// Lag-1 autocorrelation of a series; 0 for fewer than three values or none varying.
double Lag1Autocorrelation(const QVector<double>& values);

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
    double radon = 0;
    double temperature = 0;
    double humidity = 0;
};

struct Gap {
    QDateTime from, to;  // the records either side of it
};

enum class Conclusion { Below, Above, NotDecidable };

struct ConfidenceInterval {
    bool valid = false;  // false when the effective sample is too small (n_eff < 2)
    double low = 0, high = 0;
    double r1 = 0;       // clamped lag-1 autocorrelation
    double nEffective = 0;
    double t = 0;        // the quantile used
};

struct ReportStatistics {
    int count = 0;                 // records whose value of the method is used
    int recordsInRange = 0;        // every record of the range
    int withoutMethod = 0;         // records that did not measure the method
    int excludedValues = 0;        // records whose value of the method is out of range
    int conflicts = 0;             // records sharing a probe time with other content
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
    double durationHours = 0;
    double medianIntervalSeconds = 0;
    QVector<Gap> gaps;
    bool shorterThanMinimum = true;  // under 48 hours

    ConfidenceInterval interval;
    Conclusion conclusion = Conclusion::NotDecidable;
};

// `records` in time order (as the archive gives them).
ReportStatistics ComputeReportStatistics(const QVector<ArchivedRecord>& records, RadonMethod method,
                                         double referenceBqPerM3);

}  // namespace kestrel::archive
