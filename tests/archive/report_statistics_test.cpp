// The report's figures against values worked out by hand for small series.
#include "archive/report_statistics.h"

#include <gtest/gtest.h>

#include <cmath>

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
    double r1, nEffective, low, high;  // low/high ignored when the interval is not valid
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
    EXPECT_NEAR(s.interval.r1, c.r1, 1e-9);
    EXPECT_NEAR(s.interval.nEffective, c.nEffective, 1e-9);
    EXPECT_EQ(s.interval.valid, c.valid);
    if (c.valid) {
        EXPECT_NEAR(s.interval.low, c.low, 0.05);
        EXPECT_NEAR(s.interval.high, c.high, 0.05);
    }
    EXPECT_EQ(s.conclusion, c.conclusion);
}

// Alternating 100/300: r1 < 0 is clamped to 0, so n_eff = n = 10, t(9) = 2.2622,
// sd = sqrt(10 * 100^2 / 9) = 105.409, half width 2.2622 * 105.409 / sqrt(10) = 75.41.
// 300,300,300,100,100,100: deviations +-100, r1 = 3e4 / 6e4 = 0.5, n_eff = 6 * 0.5 / 1.5 = 2,
// t(1) = 12.7062, sd = sqrt(6e4 / 5) = 109.545, half width 12.7062 * 109.545 / sqrt(2) = 984.21;
// treated as independent the same values would wrongly give a "below 1000" verdict.
const QVector<double> kAlternating{100, 300, 100, 300, 100, 300, 100, 300, 100, 300};
const QVector<double> kBlocks{300, 300, 300, 100, 100, 100};

INSTANTIATE_TEST_SUITE_P(
    Cases, ReportStatisticsTable,
    ::testing::Values(
        StatisticsCase{"AtReferenceIsNotAbove", kAlternating, 300, 200, 200, 105.409, 0, 0, 0, 10, 124.59, 275.41,
                       true, Conclusion::Below},
        StatisticsCase{"AboveLowReference", kAlternating, 100, 200, 200, 105.409, 5, 5, 0, 10, 124.59, 275.41, true,
                       Conclusion::Above},
        StatisticsCase{"ReferenceInsideInterval", kAlternating, 200, 200, 200, 105.409, 5, 5, 0, 10, 124.59,
                       275.41, true, Conclusion::NotDecidable},
        StatisticsCase{"AutocorrelationWidensInterval", kBlocks, 1000, 200, 200, 109.545, 0, 0, 0.5, 2, -784.21,
                       1184.21, true, Conclusion::NotDecidable},
        StatisticsCase{"ConstantSeries", {50, 50, 50}, 300, 50, 50, 0, 0, 0, 0, 3, 50, 50, true, Conclusion::Below},
        StatisticsCase{"SingleRecordIsNotDecidable", {400}, 300, 400, 400, 0, 1, 1, 0, 1, 0, 0, false,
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

TEST(ReportStatistics, DurationWarningAndGaps)
{
    const struct {
        QVector<int> minutes;
        bool shorter;
        int gaps;
    } table[] = {
        {{0, 10, 20, 30}, true, 0},
        {{0, 10, 20, 60}, true, 1},          // 40 min > 2 x the median 10 min
        {{0, 10, 20, 40}, true, 0},          // exactly twice is not a gap
        {{0, 1440, 2880}, false, 0},         // exactly 48 hours is long enough
        {{0, 1440, 2850}, true, 0},          // 47.5 hours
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
        EXPECT_EQ(s.shorterThanMinimum, row.shorter) << row.minutes.last();
        ASSERT_EQ(s.gaps.size(), row.gaps) << row.minutes.last();
        EXPECT_DOUBLE_EQ(s.durationHours, row.minutes.last() / 60.0);
        if (row.gaps) {
            EXPECT_EQ(s.gaps[0].from, kStart.addSecs(60 * 20));
            EXPECT_EQ(s.gaps[0].to, kStart.addSecs(60 * 60));
        }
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
    records[2].flags = kRnACOutOfRange | kConflict;
    records[3].flags = kConflict;
    records[4].temperature = -128;
    records[4].flags = kTemperatureOutOfRange;
    records[5].rnAC.reset();
    records[5].rnA = 100;  // the method changed
    const ReportStatistics s = ComputeReportStatistics(records, RadonMethod::AC, 300);
    EXPECT_EQ(s.count, 4);
    EXPECT_EQ(s.excludedValues, 1);
    EXPECT_EQ(s.withoutMethod, 1);
    EXPECT_EQ(s.conflicts, 2);
    EXPECT_TRUE(s.methods.Mixed());
    EXPECT_DOUBLE_EQ(s.mean, 660);
    EXPECT_DOUBLE_EQ(s.maximum.value, 660);
    EXPECT_DOUBLE_EQ(s.temperature.min, 20);  // -128 is the sensor's sentinel, not a temperature
    EXPECT_EQ(DefaultMethod(CountMethods(records)), RadonMethod::AC);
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
