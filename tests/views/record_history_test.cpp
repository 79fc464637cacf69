/*
 * Tests ShowRecordHistory, which reads the selected probe's records between the record numbers
 * typed into the state's from and to fields. It fills a RecordHistoryModel grid and a fixed-size
 * array of chart points in the state, then rewrites both fields. Records come either through
 * ProbeStore, with time and ARn set by the fixture, or as raw rows in S_zaznam's own column order,
 * so that Nulls and ill-typed values reach the reader. Each Show sets the two texts, then calls
 * ShowRecordHistory with the fixture's state, frontend and data.
 */
#include "views/record_history.h"

#include "shell/string_table.h"
#include "shell/text_helpers.h"
#include "store/probe_database.h"
#include "store/probe_db_fixture.h"
#include "store/probe_store.h"

#include <QFile>

namespace kestrel::test {
namespace {

class RecordHistoryTest : public ProbeDbFixture {
protected:
    // Records 1..count; record i has ARn i and was taken i minutes after 2021-03-25 00:00.
    void StoreRecords(int count)
    {
        // StoreRecord(1) stores the state's LastRecord for probe 1, so LastRecord is set before
        // each call. Record i then carries ARn i and a time i minutes after midnight; record 1 is
        // at 00:01.
        ProbeStore store(state_, frontend_, data_);
        for (int i = 1; i <= count; ++i) {
            state_.LastRecord.time = ProbeSeconds(2021, 3, 25, 0, 0, 0) + 60.0 * i;
            state_.LastRecord.ARn = float(i);
            ASSERT_TRUE(store.StoreRecord(1));
        }
    }

    // Rows written past the store in table order, Nulls and odd values included.
    void InsertRaw(const QVariantList& values)
    {
        // A raw insert needs the file and its tables. The file is created only when missing, so
        // successive inserts share it.
        if (!QFile::exists(DatabasePath())) {
            ASSERT_TRUE(CreateProbeDatabase(DatabasePath(), nullptr));
        }
        // There are twelve placeholders, one per S_zaznam column in table order, and that order
        // differs from the grid's.
        RawDatabase(DatabasePath()).Run(
            QStringLiteral("INSERT INTO S_zaznam VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"), values);
    }

    HistoryResult Show(const QString& from, const QString& to)
    {
        state_.HistoryFromText = from;
        state_.HistoryToText = to;
        return ShowRecordHistory(state_, frontend_, data_, model_);
    }

    // Status texts begin with this: LocalText 3 in the current language, then 123.
    QString Probe() const { return LocalText(3, state_.LanguageIndex) + QStringLiteral("123"); }

    RecordHistoryModel model_;
};

// 300 records queried over 100..200 inclusive give 101 rows. The numeric bounds keep 100 and 200,
// while the text fields become 1 and 101, one and the row count. HistoryPoints always holds
// kHistoryRowLimit entries; those past row 101 are zero, and point [0] is ARn, here equal to the
// record number.
TEST_F(RecordHistoryTest, ShowsTheRangeAndReplacesTheFieldsByOneAndTheCount)
{
    StoreRecords(300);
    const HistoryResult result = Show(QStringLiteral("100"), QStringLiteral("200"));
    EXPECT_TRUE(result.queried);
    EXPECT_FALSE(result.tooManyRecords);
    EXPECT_EQ(result.rowsShown, 101);
    ASSERT_EQ(model_.rowCount(), 101);
    EXPECT_EQ(model_.CellText(0, 0), QStringLiteral("100"));
    EXPECT_EQ(model_.CellText(100, 0), QStringLiteral("200"));
    EXPECT_EQ(state_.HistoryFrom, 100);
    EXPECT_EQ(state_.HistoryTo, 200);
    EXPECT_EQ(state_.HistoryFromText, QStringLiteral("1"));
    EXPECT_EQ(state_.HistoryToText, QStringLiteral("101"));
    EXPECT_EQ(state_.SelectedProbe, 1);
    ASSERT_EQ(state_.HistoryPoints.size(), kHistoryRowLimit);
    EXPECT_EQ(state_.HistoryPoints[0][0], 100.0);
    EXPECT_EQ(state_.HistoryPoints[100][0], 200.0);
    EXPECT_EQ(state_.HistoryPoints[101][0], 0.0);
}

TEST_F(RecordHistoryTest, AnEmptyRangeShowsNothingAndZeroesTheFields)
{
    StoreRecords(10);
    struct Case {
        const char* from;
        const char* to;
    };
    // Four ranges give no rows: from after to, both 0, both blank, and a start past the last
    // record 10. Each zeroes both text fields and reports that no records were found.
    for (const Case c : {Case{"5", "3"}, Case{"0", "0"}, Case{"", ""}, Case{"11", "1e9"}}) {
        Show(QString::fromLatin1(c.from), QString::fromLatin1(c.to));
        SCOPED_TRACE(std::string(c.from) + ".." + c.to);
        EXPECT_EQ(model_.rowCount(), 0);
        EXPECT_EQ(state_.HistoryFromText, QStringLiteral("0"));
        EXPECT_EQ(state_.HistoryToText, QStringLiteral("0"));
        EXPECT_EQ(frontend_.linkStatus(), Probe() + QStringLiteral(" no records in selected time interval."));
        EXPECT_EQ(state_.HistoryPoints[0][0], 0.0);
    }
}

// Even with no database file, the query counts as made, with no error, and looking creates no
// file.
TEST_F(RecordHistoryTest, AFreshProbeWithoutFileHasNoRecordsAndGetsNoFile)
{
    const HistoryResult result = Show(QStringLiteral("0"), QStringLiteral("0"));
    EXPECT_TRUE(result.queried);
    EXPECT_TRUE(result.errorText.isEmpty());
    EXPECT_EQ(frontend_.linkStatus(), Probe() + QStringLiteral(" no records in selected time interval."));
    EXPECT_FALSE(QFile::exists(DatabasePath()));
}

// With 20001 records, the range 1..20001 is one over the limit. Nothing is shown, but the to field
// is cut to 20000, from plus limit minus one, so a second Show with the fields as left fits.
TEST_F(RecordHistoryTest, ShowsAtMostTwentyThousandRecords)
{
    StoreRecords(kHistoryRowLimit + 1);

    HistoryResult result = Show(QStringLiteral("1"), QStringLiteral("20001"));
    EXPECT_TRUE(result.tooManyRecords);
    EXPECT_EQ(result.rowsShown, 0);
    EXPECT_EQ(model_.rowCount(), 0);
    EXPECT_EQ(state_.HistoryFromText, QStringLiteral("1"));
    EXPECT_EQ(state_.HistoryToText, QStringLiteral("20000"));
    EXPECT_EQ(frontend_.linkStatus(), Probe() + QStringLiteral(" too many records, select a shorter time interval"));
    EXPECT_EQ(state_.HistoryPoints[0][0], 0.0);

    // Showing again with the fields as left shows records 1 to 20000.
    result = ShowRecordHistory(state_, frontend_, data_, model_);
    EXPECT_FALSE(result.tooManyRecords);
    EXPECT_EQ(result.rowsShown, kHistoryRowLimit);
    EXPECT_EQ(model_.CellText(kHistoryRowLimit - 1, 0), QStringLiteral("20000"));
    EXPECT_EQ(state_.HistoryPoints[kHistoryRowLimit - 1][0], 20000.0);
    EXPECT_EQ(state_.HistoryToText, QStringLiteral("20000"));
}

// Raw columns: record, time, ARn, ACRn, two values shown in grid columns 8 and 9, four shown in
// columns 4..7, and two shown in 10 and 11. ARn and ACRn are rounded half away from zero (12.5→13,
// −12.5→−13, 0.49→0, 2.5→3), while the other columns keep 0.25 and 16777216 as stored.
TEST_F(RecordHistoryTest, CellTextsFollowTheGridsPatterns)
{
    const QString time = QStringLiteral("2021-03-25 14:05:00");
    InsertRaw({1, time, 12.5, -12.5, -12, 45, 5, 10, 16777216, 0.25, 1, 1});
    InsertRaw({2, time, 0.49, 2.5, 0, 0, 0, 0, 0, 0, 0, 0});
    state_.BaudRate = 19200;
    Show(QStringLiteral("0"), QStringLiteral("9"));

    const QString texts[2][12] = {
        {"1", FormatProbeTime(ProbeSeconds(2021, 3, 25, 14, 5, 0)), "13", "-13", "5", "10", "16777216", "0.25", "-12", "45", "1", "1"},
        {"2", FormatProbeTime(ProbeSeconds(2021, 3, 25, 14, 5, 0)), "0", "3", "0", "0", "0", "0", "0", "0", "0", "0"},
    };
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 12; ++column) {
            EXPECT_EQ(model_.CellText(row, column), texts[row][column]) << "row " << row << " column " << column;
            // data() in the display role must give the same text as CellText.
            EXPECT_EQ(model_.data(model_.index(row, column)).toString(), texts[row][column]);
        }
    }
    // The chart points keep ARn and ACRn unrounded.
    EXPECT_EQ(state_.HistoryPoints[0], (std::array<double, 2>{12.5, -12.5}));

    // At 115200 baud, column 11 shows "-" on both rows, whether Alg is 1 or 0.
    state_.BaudRate = 115200;  // no method in these records, whatever Alg holds
    Show(QStringLiteral("0"), QStringLiteral("9"));
    EXPECT_EQ(model_.CellText(0, 11), QStringLiteral("-"));
    EXPECT_EQ(model_.CellText(1, 11), QStringLiteral("-"));
}

// A Null ARn zeroes both points and both cells, although ACRn holds 7. A Null ACRn alone zeroes
// its own cell and point. Nulls elsewhere leave cells empty. A time that is no date blanks the
// time cell and zeroes the points, as a text in ARn also does.
TEST_F(RecordHistoryTest, NullsAndTimesThatAreNoDatesGiveEmptyCellsAndZeroPoints)
{
    const QVariant null;
    const QString time = QStringLiteral("2021-03-25 14:05:00");
    InsertRaw({1, time, null, 7.0, 1, 1, 1, 1, 1, 1, 1, 1});                      // ARn Null
    InsertRaw({2, time, 9.0, null, null, 1, null, 1, 1, 1, 1, null});             // ACRn, T, N1, Alg Null
    InsertRaw({3, QStringLiteral("yesterday"), 9.0, 8.0, 1, 1, 1, 1, 1, 1, 1, 1});  // Cas no date
    InsertRaw({4, time, QStringLiteral("lots"), 8.0, 1, 1, 1, 1, 1, 1, 1, 1});     // ARn no number
    Show(QStringLiteral("1"), QStringLiteral("4"));
    ASSERT_EQ(model_.rowCount(), 4);

    EXPECT_EQ(state_.HistoryPoints[0], (std::array<double, 2>{0, 0}));
    EXPECT_EQ(model_.CellText(0, 2), QStringLiteral("0"));
    EXPECT_EQ(model_.CellText(0, 3), QStringLiteral("0"));

    EXPECT_EQ(state_.HistoryPoints[1], (std::array<double, 2>{9, 0}));
    EXPECT_EQ(model_.CellText(1, 3), QStringLiteral("0"));
    EXPECT_EQ(model_.CellText(1, 4), QString());
    EXPECT_EQ(model_.CellText(1, 8), QString());
    EXPECT_EQ(model_.CellText(1, 11), QString());

    EXPECT_EQ(state_.HistoryPoints[2], (std::array<double, 2>{0, 0}));
    EXPECT_EQ(model_.CellText(2, 1), QString());
    EXPECT_EQ(state_.HistoryPoints[3], (std::array<double, 2>{0, 0}));
}

// Both fields reduce to record 2, giving one row, and the table still holds three records
// afterwards. Field text reaches the query only as bound values.
TEST_F(RecordHistoryTest, BoundsAreValuesNeverStatementText)
{
    StoreRecords(3);
    Show(QStringLiteral("2 or 1=1; DROP TABLE S_zaznam"), QStringLiteral("2'--"));
    EXPECT_EQ(model_.rowCount(), 1);
    EXPECT_EQ(model_.CellText(0, 0), QStringLiteral("2"));
    EXPECT_EQ(RawDatabase(DatabasePath()).Value(QStringLiteral("SELECT count(*) FROM S_zaznam")).toInt(), 3);
}

TEST_F(RecordHistoryTest, WithoutASerialNothingIsQueried)
{
    StoreRecords(3);
    Show(QStringLiteral("1"), QStringLiteral("3"));
    ASSERT_EQ(model_.rowCount(), 3);
    // Clearing probe 1's entry removes its serial. After that, grid and points are emptied, the
    // text fields stay as the last Show left them, and no status line is written.
    state_.ProbeList[1].clear();
    frontend_.linkStatusLines.clear();

    const HistoryResult result = Show(QStringLiteral("1"), QStringLiteral("3"));
    EXPECT_FALSE(result.queried);
    EXPECT_EQ(model_.rowCount(), 0);
    EXPECT_EQ(state_.HistoryPoints[0][0], 0.0);
    EXPECT_EQ(state_.HistoryToText, QStringLiteral("3"));
    EXPECT_TRUE(frontend_.linkStatusLines.isEmpty());
}

// A 4096-byte file of 'x' is opened as the database. The engine's "not a database" message becomes
// both the error text and the status.
TEST_F(RecordHistoryTest, AFileThatIsNoDatabaseIsReportedAsSuch)
{
    QFile file(DatabasePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
    file.close();
    const HistoryResult result = Show(QStringLiteral("0"), QStringLiteral("9"));
    EXPECT_EQ(result.rowsShown, 0);
    EXPECT_TRUE(result.errorText.contains(QStringLiteral("not a database"))) << result.errorText.toStdString();
    EXPECT_EQ(frontend_.linkStatus(), result.errorText);
}

// Language 0 gives Czech headers and language 1 English ones.
TEST_F(RecordHistoryTest, HeadersFollowTheLanguage)
{
    StoreRecords(1);
    state_.LanguageIndex = 0;
    Show(QStringLiteral("1"), QStringLiteral("1"));
    EXPECT_EQ(model_.headerData(0, Qt::Horizontal).toString(), QStringLiteral("záznam"));
    EXPECT_EQ(model_.HeaderText(8), QStringLiteral("Aktuální teplota(°C)"));
    state_.LanguageIndex = 1;
    Show(QStringLiteral("1"), QStringLiteral("1"));
    const QStringList english = {"Record", "Time", "ARn(Bq/m3)", "ACRn(Bq/m3)", "sum1", "sum2", "sum3", "sum4",
                                 "Current temperature(°C)", "Current rel. humidity(%)", "HV", "Algorit."};
    EXPECT_EQ(HistoryAsText(model_).first(), english);
    // HistoryAsText gives the header row plus one row per record, so 2 rows for one record.
    EXPECT_EQ(HistoryAsText(model_).size(), 2);
}

// WholeNumberText rounds halves away from zero, and 1e9 comes out with no exponent.
TEST(WholeNumberText, RoundsHalvesAwayFromZero)
{
    const std::pair<double, const char*> cases[] = {
        {0.5, "1"}, {1.5, "2"}, {2.5, "3"}, {-0.5, "-1"}, {-2.5, "-3"}, {0.49, "0"}, {-0.4, "0"}, {1e9, "1000000000"}};
    for (const auto& [value, text] : cases)
        EXPECT_EQ(WholeNumberText(value), QString::fromLatin1(text)) << value;
}

}  // namespace
}  // namespace kestrel::test
