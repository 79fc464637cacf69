// The rules a report's result is judged by: the calibration in force, the
// protocol's placement, conditions and purposes, what the data leave out,
// a conclusion on the printed figures, and a building no room contradicts.
#include "archive/archive.h"
#include "archive/report_rules.h"
#include "shell/data_directory.h"
#include "support/known_probe.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

using namespace kestrel;
using namespace kestrel::archive;

namespace {

// Placement start at UTC+2 (7200 s). Every Case and the hourly-means test count from it.
const QDateTime kPlaced(QDate(2025, 6, 2), QTime(10, 0), Qt::OffsetFromUTC, 7200);

// A calibration of probe RN-7 with its date, due date, certificate and uncertainty percent. Every
// calibration in these tests is built here.
Calibration Certified(const QDate& date, const QDate& due, const char* certificate, double percent)
{
    return {QStringLiteral("RN-7"), date, QStringLiteral("Lab"), QString::fromLatin1(certificate), percent, due};
}

// Hourly records over the placement after the protocol's 4 h, closed
// conditions from 12 h before, a calibration in force.
struct Case {
    Measurement m;
    ReportStatistics stats;
    // Dated 2025-01-10 and due 2026-01-10, so it covers the June 2025 placement by default.
    std::optional<Calibration> calibration = Certified(QDate(2025, 1, 10), QDate(2026, 1, 10), "C-1", 10);
    // A calibration dated after the start. It stays empty unless a row sets it.
    std::optional<Calibration> later;

    explicit Case(double placementHours = 48)
    {
        m.serial = QStringLiteral("RN-7");
        m.from = kPlaced;
        m.to = kPlaced.addSecs(qint64(placementHours * 3600));
        m.purpose = Purpose::Screening;
        m.closedSince = kPlaced.addSecs(-12 * 3600);
        // 48 − 4 = 44 h of data. The "43 h" row lowers this by one hour to raise DataShort.
        stats.durationHours = placementHours - 4;
        stats.medianIntervalSeconds = 3600;
        stats.reference = 300;
        // A combined range of 100 to 150 lies wholly under the reference of 300, which gives Below
        // while the verdict is valid.
        stats.combined.valid = true;
        stats.combined.low = 100;
        stats.combined.high = 150;
    }
    // RoomFacts points at this Case's own stats and measurement, so the Case must outlive the
    // call. The judgment is made in Bq/m3.
    Verdict Judge() const
    {
        RoomFacts facts;
        facts.stats = &stats;
        facts.measurement = &m;
        facts.from = m.from;
        facts.to = m.to;
        facts.calibration = calibration;
        facts.laterCalibration = later;
        return JudgeRoom(facts, ConcentrationUnit::BqPerM3);
    }
};

// Keeps the doubts in the verdict's order, so the table rows check order as well as kinds.
QVector<DoubtKind> Kinds(const Verdict& v)
{
    QVector<DoubtKind> kinds;
    for (const Doubt& d : v.doubts)
        kinds.append(d.kind);
    return kinds;
}

}  // namespace

TEST(ReportRules, EachConditionIsADoubtAndTheProtocolsInvalidateTheResult)
{
    // Each row changes a fresh default Case and lists the expected doubt kinds in order and
    // whether the result stays valid. The expected conclusion is Below when valid and NotDecidable
    // otherwise.
    const struct {
        const char* name;
        std::function<void(Case&)> change;
        QVector<DoubtKind> doubts;
        bool valid;
    } table[] = {
        {"a 48 h placement with its 4 h left out", [](Case&) {}, {}, true},
        {"a 47 h placement", [](Case& c) { c.m.to = c.m.to.addSecs(-3600); }, {DoubtKind::PlacementShort}, false},
        {"43 h of data", [](Case& c) { c.stats.durationHours = 43; }, {DoubtKind::DataShort}, false},
        {"no calibration", [](Case& c) { c.calibration.reset(); }, {DoubtKind::NoCalibration}, false},
        {"only a later calibration",
         [](Case& c) {
             c.calibration.reset();
             // C-2 is dated 2026-01-20, after the placement, so it can only be the later
             // calibration and never the one in force.
             c.later = Certified(QDate(2026, 1, 20), QDate(2027, 1, 20), "C-2", 5);
         },
         {DoubtKind::CalibrationLater}, false},
        {"due during the test",
         [](Case& c) { c.calibration->due = QDate(2025, 6, 3); }, {DoubtKind::CalibrationPastDue}, false},
        {"due on the test's last day is not past due", [](Case& c) { c.calibration->due = QDate(2025, 6, 4); }, {}, true},
        {"no due date: a year after",
         [](Case& c) {
             // With no due date, a calibration dated 2024-06-01 expires a year later, on
             // 2025-06-01. That falls before the 2025-06-02 start, so the row expects past due.
             c.calibration->date = QDate(2024, 6, 1);
             c.calibration->due = QDate();
         },
         {DoubtKind::CalibrationPastDue}, false},
        {"closed conditions not stated", [](Case& c) { c.m.closedSince = QDateTime(); }, {DoubtKind::ClosedNotStated}, true},
        {"closed 36 h after placement", [](Case& c) { c.m.closedSince = kPlaced.addSecs(36 * 3600); },
         {DoubtKind::ClosedLate}, false},
        {"closed 6 h before a 2-day test", [](Case& c) { c.m.closedSince = kPlaced.addSecs(-6 * 3600); },
         {DoubtKind::ClosedNotBefore}, false},
        {"after mitigation, no system stated", [](Case& c) { c.m.purpose = Purpose::PostMitigation; },
         {DoubtKind::MitigationUnstated}, false},
        {"after mitigation, the system stated",
         [](Case& c) {
             c.m.purpose = Purpose::PostMitigation;
             // Stating the mitigation system removes the MitigationUnstated doubt and leaves the
             // result valid.
             c.m.mitigation = QStringLiteral("sub-slab fan running");
         },
         {}, true},
        {"a workplace", [](Case& c) { c.m.purpose = Purpose::Workplace; }, {DoubtKind::WorkplaceNotCovered}, true},
        {"a long-term purpose of two days", [](Case& c) { c.m.purpose = Purpose::LongTerm; }, {DoubtKind::LongTermShort},
         true},
        {"a gap, a method change, conflicts, flagged values",
         [](Case& c) {
             // A 10 h gap from 5 h to 15 h after placement. Together with the settings below it
             // raises four doubts, yet the result stays valid.
             c.stats.gaps.append({kPlaced.addSecs(5 * 3600), kPlaced.addSecs(15 * 3600)});
             c.stats.methods = {43, 30, 0};
             c.stats.conflicts = 2;
             c.stats.conflictTimes = 1;
             c.stats.excludedValues = 1;
         },
         {DoubtKind::Gaps, DoubtKind::MethodChange, DoubtKind::Conflicts, DoubtKind::FlaggedValues}, true},
        {"a wrong probe clock", [](Case& c) { c.stats.wrongClock = 3; }, {DoubtKind::WrongClock}, false},
    };
    for (const auto& row : table) {
        Case c;
        row.change(c);
        const Verdict v = c.Judge();
        EXPECT_EQ(Kinds(v), row.doubts) << row.name;
        EXPECT_EQ(v.valid, row.valid) << row.name;
        EXPECT_EQ(v.conclusion, row.valid ? Conclusion::Below : Conclusion::NotDecidable) << row.name;
    }
}

// 4.0 pCi/L is not below a level of 4.0 pCi/L, though 147.7 Bq/m3 is below 148.
TEST(ReportRules, TheConclusionIsTakenOnThePrintedFigures)
{
    // With 1 pCi/L = 37 Bq/m3, a high of 147.7 Bq/m3 is 3.99 pCi/L, printed as 4.0, so it is not
    // below the level. In Bq/m3 it prints below 148.
    CombinedUncertainty c;
    c.valid = true;
    c.low = 146.0;
    c.high = 147.7;
    EXPECT_EQ(ConclusionAsPrinted(c, kReferenceUsAction, ConcentrationUnit::BqPerM3), Conclusion::Below);
    EXPECT_EQ(ConclusionAsPrinted(c, kReferenceUsAction, ConcentrationUnit::PciPerL), Conclusion::NotDecidable);
    // 148.3 Bq/m3 is 4.008 pCi/L and also prints as 4.0, so only the Bq/m3 figures show it above
    // the level.
    c.low = 148.3;
    c.high = 150;
    EXPECT_EQ(ConclusionAsPrinted(c, kReferenceUsAction, ConcentrationUnit::BqPerM3), Conclusion::Above);
    EXPECT_EQ(ConclusionAsPrinted(c, kReferenceUsAction, ConcentrationUnit::PciPerL), Conclusion::NotDecidable);
}

TEST(ReportRules, ABuildingIsBelowOnlyWhenEveryRoomIs)
{
    // Builds a verdict with only its conclusion and validity set, the two fields
    // BuildingConclusion is tested on here.
    auto room = [](Conclusion c, bool valid = true) {
        Verdict v;
        v.conclusion = c;
        v.valid = valid;
        return v;
    };
    const Conclusion below = Conclusion::Below, above = Conclusion::Above, open = Conclusion::NotDecidable;
    // All rooms below gives below. An undecided room leaves the building undecided unless some
    // room is above, which wins. An invalid room keeps the building undecided.
    EXPECT_EQ(BuildingConclusion({room(below), room(below)}), below);
    EXPECT_EQ(BuildingConclusion({room(below), room(open)}), open);
    EXPECT_EQ(BuildingConclusion({room(open), room(above), room(below)}), above);
    EXPECT_EQ(BuildingConclusion({room(below), room(open, false)}), open);
}

// The issue's own example: calibrated 2025-01-10 (10 %), measured in June
// 2025, recalibrated 2026-01-20 (5 %): the 2025 certificate backs June.
TEST(ReportRules, TheCalibrationInForceIsTheLatestDatedOnOrBeforeTheStart)
{
    QTemporaryDir dir;
    Archive archive;
    // A fresh archive at the data directory's archive path, with RN-7 registered below.
    ASSERT_TRUE(archive.Open(ArchivePath(DataDirectory(dir.path()))));
    ASSERT_TRUE(test::AddKnownProbe(archive, QStringLiteral("RN-7")));
    MeasurementBook book(archive);
    std::optional<Calibration> inForce, later;
    ASSERT_TRUE(book.CalibrationInForce(QStringLiteral("RN-7"), QDate(2025, 6, 2), &inForce, &later));
    // With no calibrations the lookup still succeeds, and both outputs come back empty.
    EXPECT_FALSE(inForce || later);

    // Only a calibration dated after the 2025-06-02 start exists, so it is reported as later and
    // none is in force.
    ASSERT_TRUE(book.SetCalibration(Certified(QDate(2026, 1, 20), QDate(2027, 1, 20), "C-2", 5)));
    ASSERT_TRUE(book.CalibrationInForce(QStringLiteral("RN-7"), QDate(2025, 6, 2), &inForce, &later));
    EXPECT_FALSE(inForce);
    ASSERT_TRUE(later);
    EXPECT_EQ(later->certificate, QStringLiteral("C-2"));

    ASSERT_TRUE(book.SetCalibration(Certified(QDate(2025, 1, 10), QDate(2026, 1, 10), "C-1", 10)));
    // Once C-1 and C-0 are added, C-1 is the latest dated on or before both June 2025 and its own
    // date. C-0 is passed over, and later comes back empty while a calibration is in force.
    ASSERT_TRUE(book.SetCalibration(Certified(QDate(2024, 1, 10), QDate(2025, 1, 10), "C-0", 12)));
    for (const QDate& day : {QDate(2025, 6, 2), QDate(2025, 1, 10)}) {
        ASSERT_TRUE(book.CalibrationInForce(QStringLiteral("RN-7"), day, &inForce, &later));
        ASSERT_TRUE(inForce);
        EXPECT_EQ(inForce->certificate, QStringLiteral("C-1"));
        EXPECT_EQ(inForce->uncertaintyPercent.value_or(-1), 10);
        EXPECT_FALSE(later);
    }
    // From 2026-02-01 on, C-2 (dated 2026-01-20) is the latest on or before the start.
    ASSERT_TRUE(book.CalibrationInForce(QStringLiteral("RN-7"), QDate(2026, 2, 1), &inForce, &later));
    EXPECT_EQ(inForce->certificate, QStringLiteral("C-2"));
}

TEST(ReportRules, HourlyMeansFollowTheRecordsClock)
{
    QVector<ReportSample> samples;
    // Radon equals the minute. Minutes 0–59 average (0+20+40)/3 = 20, minutes 60–119 average
    // (60+80)/2 = 70 over 2 records, and 200 falls in the hour starting at 180. The empty hour
    // from 120 to 179 produces no entry.
    for (int minute : {0, 20, 40, 60, 80, 200}) {
        ReportSample r;
        r.utcSeconds = kPlaced.toSecsSinceEpoch() + 60 * minute;
        r.offsetSeconds = 7200;
        r.radon = float(minute);
        samples.append(r);
    }
    const QVector<HourMean> hours = HourlyMeans(samples);
    ASSERT_EQ(hours.size(), 3);
    // Hour starts keep the records' own offset of 7200 s rather than UTC.
    EXPECT_EQ(hours[0].hour, kPlaced);
    EXPECT_EQ(hours[0].hour.offsetFromUtc(), 7200);
    EXPECT_DOUBLE_EQ(hours[0].radon, 20);
    EXPECT_EQ(hours[1].records, 2);
    EXPECT_DOUBLE_EQ(hours[1].radon, 70);
    EXPECT_EQ(hours[2].hour, kPlaced.addSecs(3 * 3600));
}
