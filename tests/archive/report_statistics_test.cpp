// The report's figures against values worked out by hand for small series.
#include "archive/report_statistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace kestrel::archive;

namespace {

const QDateTime kStart(QDate(2026, 3, 1), QTime(23, 0), Qt::OffsetFromUTC, 3600);

QVector<ArchivedRecord> Series(const QVector<double>& values, int stepMinutes = 60)
{
    QVector<ArchivedRecord> records;
    for (qsizetype i = 0; i < values.size(); ++i) {
        ArchivedRecord r;
        r.time = kStart.addSecs(60 * stepMinutes * i);
        r.rnA = values[i];
        r.rnAC = values[i] / 2;
        r.temperature = 20 + int(i % 3);
        r.humidity = 40 + int(i);
        records.append(r);
    }
    return records;
}

}  // namespace

TEST(StudentTQuantile, MatchesPrintedTables)
{
    const struct {
        double degrees, t;
    } table[] = {{1, 12.7062}, {2, 4.3027}, {5, 2.5706}, {9, 2.2622}, {30, 2.0423}, {1000, 1.9623}};
    for (const auto& row : table)
        EXPECT_NEAR(StudentTQuantile(0.975, row.degrees), row.t, 5e-4) << row.degrees;
    // A fractional number of degrees lies between its whole neighbours.
    const double t = StudentTQuantile(0.975, 1.4);
    EXPECT_LT(t, StudentTQuantile(0.975, 1));
    EXPECT_GT(t, StudentTQuantile(0.975, 2));
    EXPECT_NEAR(StudentTQuantile(0.025, 9), -2.2622, 5e-4);
}

struct StatisticsCase {
    const char* name;
    QVector<double> values;
    double reference;
    double mean, median, sd;
    int recordsAbove, hoursAbove;
    double nEffective, standardError;  // the interval is mean * exp(+-t se / mean), t of n_eff - 1
    bool valid;
    Conclusion conclusion;
};

class ReportStatisticsTable : public ::testing::TestWithParam<StatisticsCase> {};

TEST_P(ReportStatisticsTable, FiguresMatchHandComputation)
{
    const StatisticsCase& c = GetParam();
    const ReportStatistics s = ComputeReportStatistics(Series(c.values), RadonMethod::A, c.reference);
    EXPECT_EQ(s.count, c.values.size());
    EXPECT_NEAR(s.mean, c.mean, 1e-9);
    EXPECT_NEAR(s.median, c.median, 1e-9);
    EXPECT_NEAR(s.standardDeviation, c.sd, 1e-3);
    EXPECT_EQ(s.recordsAbove, c.recordsAbove);
    EXPECT_EQ(s.hoursAbove, c.hoursAbove);
    EXPECT_EQ(s.hours, c.values.size());  // hourly records: one a clock hour
    EXPECT_NEAR(s.interval.nEffective, c.nEffective, 1e-6);
    EXPECT_NEAR(s.interval.standardError, c.standardError, 1e-6);
    EXPECT_EQ(s.interval.valid, c.valid);
    if (c.valid) {
        const double spread = std::exp(StudentTQuantile(0.975, c.nEffective - 1) * c.standardError / c.mean);
        EXPECT_NEAR(s.interval.low, c.mean / spread, 1e-6);
        EXPECT_NEAR(s.interval.high, c.mean * spread, 1e-6);
        EXPECT_GT(s.interval.low, 0);
    }
    EXPECT_EQ(s.conclusion, c.conclusion);
}

// Hourly records: the series is the records; the Bartlett window is
// min(24, n - 1) steps. Worked out apart from the program:
// Alternating 100/300 (n = 10, window 9): the autocovariances alternate in
// sign, the factor 1 + 2 sum (1 - k/10) r_k = 0.1 < 1, so n_eff = n = 10;
// sd = sqrt(10 * 100^2 / 9) = 105.409, se = 105.409 / sqrt(10) = 33.333;
// t(9) = 2.2622, spread exp(2.2622 * 33.333 / 200) = 1.458: 137.2 to 291.6.
// 300,300,300,100,100,100 (window 5): factor 1.05556, n_eff = 5.6842,
// se = 109.545 / sqrt(5.6842) = 45.947.
// Three values are too few for an interval (n_eff 3 < 5).
const QVector<double> kAlternating{100, 300, 100, 300, 100, 300, 100, 300, 100, 300};
const QVector<double> kBlocks{300, 300, 300, 100, 100, 100};

INSTANTIATE_TEST_SUITE_P(
    Cases, ReportStatisticsTable,
    ::testing::Values(
        StatisticsCase{"AtReferenceIsNotAbove", kAlternating, 300, 200, 200, 105.409, 0, 0, 10, 33.3333333, true,
                       Conclusion::Below},
        StatisticsCase{"AboveLowReference", kAlternating, 100, 200, 200, 105.409, 5, 5, 10, 33.3333333, true,
                       Conclusion::Above},
        StatisticsCase{"ReferenceInsideInterval", kAlternating, 200, 200, 200, 105.409, 5, 5, 10, 33.3333333, true,
                       Conclusion::NotDecidable},
        StatisticsCase{"AutocorrelationWidensInterval", kBlocks, 1000, 200, 200, 109.545, 0, 0, 5.6842105, 45.9468292,
                       true, Conclusion::Below},
        StatisticsCase{"ThreeValuesAreTooFew", {50, 50, 50}, 300, 50, 50, 0, 0, 0, 3, 0, false,
                       Conclusion::NotDecidable},
        StatisticsCase{"SingleRecordIsNotDecidable", {400}, 300, 400, 400, 0, 1, 1, 1, 0, false,
                       Conclusion::NotDecidable}),
    [](const ::testing::TestParamInfo<StatisticsCase>& info) { return info.param.name; });

TEST(ReportStatistics, ExtremesRangesAndMethod)
{
    const ReportStatistics s = ComputeReportStatistics(Series({120, 80, 400, 90}), RadonMethod::AC, 100);
    // AC values are half the A values in the fixture.
    EXPECT_DOUBLE_EQ(s.mean, (60 + 40 + 200 + 45) / 4.0);
    EXPECT_DOUBLE_EQ(s.minimum.value, 40);
    EXPECT_EQ(s.minimum.time, kStart.addSecs(3600));
    EXPECT_DOUBLE_EQ(s.maximum.value, 200);
    EXPECT_EQ(s.maximum.time, kStart.addSecs(2 * 3600));
    EXPECT_EQ(s.recordsAbove, 1);
    EXPECT_DOUBLE_EQ(s.shareRecordsAbove, 0.25);
    // Temperatures 20,21,22,20; humidities 40..43.
    EXPECT_DOUBLE_EQ(s.temperature.mean, 20.75);
    EXPECT_DOUBLE_EQ(s.temperature.min, 20);
    EXPECT_DOUBLE_EQ(s.temperature.max, 22);
    EXPECT_DOUBLE_EQ(s.humidity.mean, 41.5);
    EXPECT_DOUBLE_EQ(s.humidity.max, 43);
}

TEST(ReportStatistics, HoursAndDaysFollowLocalClock)
{
    // 23:00, 23:30, 00:00, 00:30 local: hour 23 has mean 300, hour 0 has 200.
    const ReportStatistics s = ComputeReportStatistics(Series({100, 500, 200, 200}, 30), RadonMethod::A, 250);
    EXPECT_EQ(s.hours, 2);
    EXPECT_EQ(s.hoursAbove, 1);
    EXPECT_DOUBLE_EQ(s.shareHoursAbove, 0.5);
    ASSERT_EQ(s.dailyMeans.size(), 2);
    EXPECT_EQ(s.dailyMeans[0].date, QDate(2026, 3, 1));
    EXPECT_DOUBLE_EQ(s.dailyMeans[0].radon, 300);
    EXPECT_EQ(s.dailyMeans[0].records, 2);
    EXPECT_EQ(s.dailyMeans[1].date, QDate(2026, 3, 2));
    EXPECT_DOUBLE_EQ(s.dailyMeans[1].radon, 200);
    EXPECT_DOUBLE_EQ(s.dailyMeans[1].humidity, 42.5);
}

// The duration is the time the records cover: their count times the
// record interval, so 48 hourly records are 48 h and a gap is not counted.
TEST(ReportStatistics, DurationIsWhatTheRecordsCoverAndGapsAreFound)
{
    auto minutes = [](int count, int step, int skipFrom = -1, int skip = 0) {
        QVector<int> m;
        for (int i = 0, t = 0; i < count; ++i, t += step) {
            if (i == skipFrom)
                t += skip;
            m.append(t);
        }
        return m;
    };
    const struct {
        const char* name;
        QVector<int> minutes;
        double hours;
        bool shorter;
        int gaps;
    } table[] = {
        {"48 hourly records", minutes(48, 60), 48, false, 0},
        {"47 hourly records", minutes(47, 60), 47, true, 0},
        {"2880 one-minute records", minutes(2880, 1), 48, false, 0},
        {"a six-hour gap is not test time", minutes(50, 60, 20, 360), 50, false, 1},
        {"exactly twice the interval is no gap", {0, 10, 20, 40}, 40 / 60.0, true, 0},
        {"more than twice is", {0, 10, 20, 60}, 40 / 60.0, true, 1},
    };
    for (const auto& row : table) {
        QVector<ArchivedRecord> records;
        for (int m : row.minutes) {
            ArchivedRecord r;
            r.time = kStart.addSecs(60 * m);
            r.rnA = 100;
            records.append(r);
        }
        const ReportStatistics s = ComputeReportStatistics(records, RadonMethod::A, 300);
        EXPECT_NEAR(s.durationHours, row.hours, 1e-9) << row.name;
        EXPECT_EQ(s.shorterThanMinimum, row.shorter) << row.name;
        EXPECT_EQ(s.gaps.size(), row.gaps) << row.name;
        EXPECT_NEAR(s.spanHours, (row.minutes.last() - row.minutes.first()) / 60.0, 1e-9) << row.name;
    }
}

// A probe at 19200 measuring by method AC: 660 Bq/m3 is method AC's figure,
// method A has none (not a mean of zeros), and the default method is the
// one the records carry. Values no sensor reports are left out and counted;
// so are their temperatures and humidities.
TEST(ReportStatistics, OnlyMeasuredAndPlausibleValuesMakeFigures)
{
    QVector<ArchivedRecord> records = Series({660, 660, 660, 660, 660, 660});
    for (ArchivedRecord& r : records) {
        r.rnAC = r.rnA;
        r.rnA.reset();
    }
    const MethodCounts counts = CountMethods(records);
    EXPECT_EQ(counts.onlyAC, 6);
    EXPECT_EQ(DefaultMethod(counts), RadonMethod::AC);
    const ReportStatistics a = ComputeReportStatistics(records, RadonMethod::A, 300);
    EXPECT_EQ(a.count, 0);
    EXPECT_EQ(a.withoutMethod, 6);
    EXPECT_EQ(a.conclusion, Conclusion::NotDecidable);
    const ReportStatistics ac = ComputeReportStatistics(records, RadonMethod::AC, 300);
    EXPECT_EQ(ac.count, 6);
    EXPECT_DOUBLE_EQ(ac.mean, 660);

    records[2].rnAC = 2147483648.0;
    records[2].flags = kRnACOutOfRange;
    records[3].flags = kConflict;
    records[4].temperature = -128;
    records[4].flags = kTemperatureOutOfRange;
    records[5].rnAC.reset();
    records[5].rnA = 100;  // the method changed
    const ReportStatistics s = ComputeReportStatistics(records, RadonMethod::AC, 300);
    EXPECT_EQ(s.count, 3);
    EXPECT_EQ(s.excludedValues, 1);
    EXPECT_EQ(s.withoutMethod, 1);
    EXPECT_EQ(s.conflicts, 1);
    EXPECT_TRUE(s.methods.Mixed());
    EXPECT_DOUBLE_EQ(s.mean, 660);
    EXPECT_DOUBLE_EQ(s.maximum.value, 660);
    EXPECT_DOUBLE_EQ(s.temperature.min, 20);  // -128 is the sensor's sentinel, not a temperature
    EXPECT_EQ(DefaultMethod(CountMethods(records)), RadonMethod::AC);
}

// 3000 hours of records, 168 of whose probe times hold a second record of
// other values (the clock was set back a week): no version of those times is
// in any figure, so nothing counts twice and the duration stays within the
// period.
TEST(ReportStatistics, EachProbeTimeCountsOnce)
{
    QVector<double> values(3000, 100);
    QVector<ArchivedRecord> records = Series(values);
    QVector<ArchivedRecord> merged;
    for (qsizetype i = 0; i < records.size(); ++i) {
        merged.append(records[i]);
        if (i < 2000 || i >= 2168)
            continue;
        merged.last().flags = kConflict;
        ArchivedRecord again = records[i];
        again.rnA = 900;
        again.flags = kConflict;
        merged.append(again);
    }
    const ReportStatistics s = ComputeReportStatistics(merged, RadonMethod::A, 300);
    EXPECT_EQ(s.recordsInRange, 3168);
    EXPECT_EQ(s.count, 2832);
    EXPECT_EQ(s.conflicts, 336);
    EXPECT_EQ(s.conflictTimes, 168);
    EXPECT_DOUBLE_EQ(s.durationHours, 2832);
    EXPECT_LE(s.durationHours, s.spanHours + 1);
    EXPECT_DOUBLE_EQ(s.mean, 100);
    EXPECT_EQ(s.recordsAbove, 0);
}

TEST(ReportStatistics, UnitsAndEmptySeries)
{
    EXPECT_DOUBLE_EQ(ToUnit(kReferenceUsAction, ConcentrationUnit::PciPerL), 4);
    EXPECT_DOUBLE_EQ(FromUnit(4, ConcentrationUnit::PciPerL), 148);
    EXPECT_DOUBLE_EQ(ToUnit(300, ConcentrationUnit::BqPerM3), 300);
    const ReportStatistics s = ComputeReportStatistics({}, RadonMethod::A, 300);
    EXPECT_EQ(s.count, 0);
    EXPECT_EQ(s.conclusion, Conclusion::NotDecidable);
}

namespace {

// A radon-like series: a log-normal AR(1) of hourly steps with a daily
// cycle; one-minute records add counting noise around the hourly level.
QVector<ArchivedRecord> AutocorrelatedSeries(int days, int stepMinutes, unsigned seed)
{
    std::mt19937 random(seed);
    std::normal_distribution<double> weather(0, 0.12), counting(0, 0.25);
    QVector<ArchivedRecord> records;
    double level = 0;
    const int perHour = 60 / stepMinutes;
    for (int hour = 0; hour < 24 * days; ++hour) {
        level = 0.93 * level + weather(random);
        const double hourly = 180 * std::exp(level) * (1 + 0.35 * std::sin(2 * M_PI * hour / 24));
        for (int i = 0; i < perHour; ++i) {
            ArchivedRecord r;
            r.time = kStart.addSecs(3600 * qint64(hour) + 60 * stepMinutes * i);
            r.rnA = perHour == 1 ? hourly : std::max(0.0, hourly * (1 + counting(random)));
            records.append(r);
        }
    }
    return records;
}

}  // namespace

// A 36-hour test with a wide spread: never an interval reaching below zero,
// and too few independent values for any interval is said, not printed.
TEST(ReportStatistics, IntervalIsNeverBelowZero)
{
    QVector<double> swinging;
    for (int i = 0; i < 36; ++i)
        swinging.append(i % 12 < 6 ? 40 : 600);
    const ReportStatistics s = ComputeReportStatistics(Series(swinging), RadonMethod::A, 300);
    EXPECT_GT(s.standardDeviation, s.mean / 2);
    if (s.interval.valid) {
        EXPECT_GT(s.interval.low, 0);
        EXPECT_GT(s.combined.low, 0);
    } else {
        EXPECT_EQ(s.conclusion, Conclusion::NotDecidable);
    }
    const QVector<ArchivedRecord> steady = AutocorrelatedSeries(2, 60, 7);
    const ReportStatistics few = ComputeReportStatistics(steady.mid(0, 36), RadonMethod::A, 300);
    EXPECT_EQ(few.interval.valid, few.interval.nEffective >= kMinimumEffectiveSample);
    if (!few.interval.valid) {
        EXPECT_EQ(few.conclusion, Conclusion::NotDecidable);
    }
}

// The first hours after placement are in no figure; the calibration's
// uncertainty widens the interval the conclusion is drawn from.
TEST(ReportStatistics, DiscardedStartAndCalibrationUncertainty)
{
    QVector<double> values(4, 900.0);  // the chamber filling after placement
    values += kAlternating + kAlternating;
    StatisticsOptions options;
    options.referenceBqPerM3 = 260;
    options.discardUntil = kStart.addSecs(4 * 3600);
    ReportStatistics s = ComputeReportStatistics(Series(values), options);
    EXPECT_EQ(s.discarded, 4);
    EXPECT_EQ(s.count, 20);
    EXPECT_DOUBLE_EQ(s.mean, 200);
    EXPECT_DOUBLE_EQ(s.maximum.value, 300);
    EXPECT_EQ(s.first, kStart.addSecs(4 * 3600));
    EXPECT_FALSE(s.combined.calibrationKnown);
    EXPECT_EQ(s.conclusion, Conclusion::Below);  // the statistical interval ends at 254.3

    // 20 % at k = 2 is a standard uncertainty of 10 % of the mean: 20 Bq/m3.
    options.calibrationPercent = 20;
    s = ComputeReportStatistics(Series(values), options);
    const double statistical = s.interval.standardError;
    EXPECT_NEAR(s.combined.standard, std::hypot(statistical, 20.0), 1e-9);
    EXPECT_NEAR(s.combined.degrees, s.interval.degrees * std::pow(s.combined.standard / statistical, 4), 1e-6);
    EXPECT_NEAR(s.combined.high, 200 * std::exp(s.combined.k * s.combined.standard / 200), 1e-9);
    EXPECT_GT(s.combined.high, 260);
    EXPECT_EQ(s.conclusion, Conclusion::NotDecidable);
}

TEST(ReportStatistics, DailyMeansCountTheirRecordsAndMarkPartialDays)
{
    // From 23:00 local: one record on the first day, 24 on the second, 5 on the third.
    const ReportStatistics s = ComputeReportStatistics(Series(QVector<double>(30, 100)), RadonMethod::A, 300);
    ASSERT_EQ(s.dailyMeans.size(), 3);
    EXPECT_EQ(s.dailyMeans[0].records, 1);
    EXPECT_TRUE(s.dailyMeans[0].partial);
    EXPECT_EQ(s.dailyMeans[1].records, 24);
    EXPECT_FALSE(s.dailyMeans[1].partial);
    EXPECT_EQ(s.dailyMeans[2].records, 5);
    EXPECT_TRUE(s.dailyMeans[2].partial);
}
