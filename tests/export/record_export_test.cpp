#include "export/record_export.h"

#include "shell/application_state.h"
#include "shell/data_directory.h"
#include "shell/text_helpers.h"
#include "store/probe_db_fixture.h"
#include "store/probe_store.h"
#include "views/record_history.h"

#include <QFile>

#include <optional>

namespace kestrel::test {
namespace {

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QByteArray Fixture(const char* name)
{
    return ReadFile(QStringLiteral(KESTREL_TEST_DATA "/export/fixtures/") + QLatin1String(name));
}

// A history row in grid column order; nullopt for a Null value.
HistoryRow Row(std::initializer_list<std::optional<double>> values)
{
    HistoryRow row;
    int column = 0;
    for (const std::optional<double>& value : values) {
        if (value)
            row.Set(column, *value);
        ++column;
    }
    return row;
}

// The fixtures are written with ":" between time fields and "." between date
// fields, which is what the export makes of "/", "-" and ".".
bool SeparatorsFitTheFixtures()
{
    return SystemTimeSeparator() == u':' && QStringLiteral("/-.").contains(SystemDateSeparator());
}

class RecordExportTest : public ProbeDbFixture {
protected:
    QString ExportPath() const { return temp_.path() + QStringLiteral("/out.tab"); }

    RecordHistoryModel model_;
};

TEST_F(RecordExportTest, EnglishFileMatchesByteForByte)
{
    if (!SeparatorsFitTheFixtures())
        GTEST_SKIP() << "system time separator is not ':'";
    state_.LanguageIndex = 1;
    model_.SetLanguage(1);
    model_.SetRows({Row({1, ProbeSeconds(2021, 3, 25, 14, 5, 0), 120.4, 0, 34, 12, 3, 1, 21, 45, 1, 0}),
                    Row({2, ProbeSeconds(2021, 3, 25, 15, 5, 0), 118.5, 0, 30, 11, 2, 0, -3, 50, 1, 1}),
                    Row({3, ProbeSeconds(2021, 12, 31, 23, 59, 59), 5, 6, std::nullopt, 7, 8, 9, 0, 0, 0,
                         std::nullopt})},
                   19200);
    const ExportOutcome outcome = ExportRecords(state_, frontend_, model_, ExportPath());
    EXPECT_EQ(outcome.status, ExportStatus::Written);
    EXPECT_EQ(ReadFile(ExportPath()), Fixture("rdn_english.tab"));
    ASSERT_EQ(frontend_.messages.size(), 1);
    EXPECT_EQ(frontend_.messages[0].text, QStringLiteral("Export of records done !\r\nTo file : ")
                                              + QDir::toNativeSeparators(ExportPath()));
    EXPECT_EQ(frontend_.messages[0].icon, MessageIcon::Information);
    EXPECT_EQ(frontend_.messages[0].title, QStringLiteral("kestrelGAUGE"));
}

TEST_F(RecordExportTest, CzechFileIsWrittenInCodePage1250)
{
    if (!SeparatorsFitTheFixtures())
        GTEST_SKIP() << "system time separator is not ':'";
    state_.LanguageIndex = 0;
    model_.SetLanguage(0);
    model_.SetRows({Row({1, ProbeSeconds(2021, 3, 25, 14, 5, 0), 120, 118, 34, 12, 3, 1, 21, 45, 1, 0})}, 115200);
    EXPECT_EQ(ExportRecords(state_, frontend_, model_, ExportPath()).status, ExportStatus::Written);
    EXPECT_EQ(ReadFile(ExportPath()), Fixture("rdn_czech.tab"));
    EXPECT_TRUE(frontend_.messages[0].text.startsWith(QStringLiteral("Export záznamů proveden !\r\nDo souboru : ")));
}

TEST_F(RecordExportTest, AnEmptyHistoryGivesTheHeaderLineAlone)
{
    model_.SetLanguage(1);
    ExportRecords(state_, frontend_, model_, ExportPath());
    const QByteArray file = ReadFile(ExportPath());
    EXPECT_TRUE(file.startsWith("Record\tTime\t"));
    EXPECT_TRUE(file.endsWith("Algorit.\t"));
    EXPECT_FALSE(file.contains('\n'));
}

TEST(RecordExportText, AppliesTheFieldRules)
{
    const QList<QStringList> lines = {
        {"Datensatz\r", "Zeit/Time", "x\r\ny", "", "", "", "", "", "", "", "", "Algorith."},
        {"1", "25-03-2021 14:05:00", "1", "", "", "", "", "", "", "", "", "-"},
        {"2", "25/03/2021 14:05:00", "", "", "", "", "", "", "", "", "", "0"},
        {"3", "25.03.2021 14:05:00", "", "", "", "", "", "", "", "", "", "1"},
        {"4", "", "", "", "", "", "", "", "", "", "", ""},
        {"5", "", "", "", "", "", "", "", "", "", "", "10"},
    };
    const QStringList written = RecordExportText(lines).split(QStringLiteral("\r\n"));
    ASSERT_EQ(written.size(), 6);
    EXPECT_EQ(written[0], QStringLiteral("Datensatz \tZeit.Time\tx \ny\t\t\t\t\t\t\t\t\tAlgorith.\t"));
    EXPECT_EQ(written[1], QStringLiteral("1\t25.03.2021 14:05:00\t1\t\t\t\t\t\t\t\t\t2\t"));
    EXPECT_EQ(written[2].section(u'\t', 1, 1), QStringLiteral("25.03.2021 14:05:00"));
    EXPECT_EQ(written[2].section(u'\t', 11, 11), QStringLiteral("2"));
    EXPECT_EQ(written[3].section(u'\t', 11, 11), QStringLiteral("2"));
    EXPECT_EQ(written[4].section(u'\t', 11, 11), QString());
    EXPECT_EQ(written[5].section(u'\t', 11, 11), QStringLiteral("10"));
}

TEST_F(RecordExportTest, ExportsWhatTheHistoryShows)
{
    {
        ProbeStore store(state_, frontend_, data_);
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(store.StoreRecord(1));
    }
    state_.HistoryFromText = QStringLiteral("2");
    state_.HistoryToText = QStringLiteral("3");
    ShowRecordHistory(state_, frontend_, data_, model_);
    ExportRecords(state_, frontend_, model_, ExportPath());
    const QList<QByteArray> lines = ReadFile(ExportPath()).split('\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[1].startsWith("2\t"));
    EXPECT_TRUE(lines[2].startsWith("3\t"));
}

TEST_F(RecordExportTest, ProposesRdnAndTheSerialInTheExportFolder)
{
    state_.ProbeSerial = QByteArray("123\0\0", 5);
    EXPECT_EQ(ProposedRecordExportPath(state_, data_), data_.RecordExportDirectory() + QStringLiteral("/RDN_123.tab"));
}

}  // namespace
}  // namespace kestrel::test
