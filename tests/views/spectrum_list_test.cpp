/*
 * Tests LoadSpectrumList, which reads the selected probe's S_spektrum rows into two lists.
 * SpectrumListModel gets one item text per row: the date and minute as digits, a space and a
 * five-digit measuring time. The state's SpectrumTexts gets, at the same index, the spectrum's 96
 * channel characters. DecodeSpectrumItem and SpectrumCounts turn such a pair back into time,
 * measuring time and counts, so rows that are skipped must drop out of both lists alike. Spectra
 * arrive through ProbeStore or as raw rows in table order.
 */
#include "views/spectrum_list.h"

#include "shell/string_table.h"
#include "store/probe_database.h"
#include "store/probe_db_fixture.h"
#include "store/probe_store.h"

#include <QFile>

namespace kestrel::test {
namespace {

class SpectrumListTest : public ProbeDbFixture {
protected:
    void InsertRaw(const QVariantList& values)
    {
        if (!QFile::exists(DatabasePath())) {
            ASSERT_TRUE(CreateProbeDatabase(DatabasePath(), nullptr));
        }
        RawDatabase(DatabasePath()).Run(QStringLiteral("INSERT INTO S_spektrum VALUES (?, ?, ?, ?)"), values);
    }

    SpectrumListResult Load() { return LoadSpectrumList(state_, frontend_, data_, model_); }

    QString Probe() const { return LocalText(3, state_.LanguageIndex) + QStringLiteral("123"); }

    SpectrumListModel model_;
};

TEST_F(SpectrumListTest, AStoredSpectrumComesBackWithItsCountsAndMeasuringTime)
{
    state_.LastSpectrum.time = ProbeSeconds(2021, 3, 25, 14, 5, 59);
    // The stored value is −25535, and reading adds 65535 back to give 40000. The item keeps no
    // seconds, so 14:05:59 decodes as 14:05 UTC.
    state_.LastSpectrum.measuringTime = 40000 - 65535;  // as the reply parser folds it
    state_.LastSpectrum.channels.fill(200);
    state_.LastSpectrum.channels[0] = 0;
    state_.LastSpectrum.channels[1] = 1;
    state_.LastSpectrum.channels[2] = 255;
    state_.LastSpectrum.channels[95] = 128;
    {
        ProbeStore store(state_, frontend_, data_);
        ASSERT_TRUE(store.StoreSpectrum(1));
    }
    const SpectrumListResult result = Load();
    EXPECT_TRUE(result.queried);
    EXPECT_EQ(result.items, 1);
    ASSERT_EQ(model_.rowCount(), 1);
    EXPECT_EQ(model_.ItemText(0), QStringLiteral("202103251405 40000"));
    ASSERT_EQ(state_.SpectrumTexts.size(), 1);
    ASSERT_EQ(state_.SpectrumTexts[0].size(), kSpectrumChannels);

    const StoredSpectrum spectrum = DecodeSpectrumItem(model_.ItemText(0), state_.SpectrumTexts[0]);
    std::array<int, kSpectrumChannels> expected;
    std::copy(state_.LastSpectrum.channels.begin(), state_.LastSpectrum.channels.end(), expected.begin());
    EXPECT_EQ(spectrum.counts, expected);
    EXPECT_EQ(spectrum.measuringTime, 40000);
    EXPECT_EQ(spectrum.time, QDateTime(QDate(2021, 3, 25), QTime(14, 5), Qt::UTC));
    EXPECT_EQ(state_.SelectedProbe, 1);
}

// Row 2 has no date and row 3 a Null measuring time, so both are skipped, leaving four aligned
// items. A time of −100 shows as 65435, that is −100 + 65535.
TEST_F(SpectrumListTest, SkipsRowsWithoutDateOrMeasuringTimeAndKeepsTheOthersAligned)
{
    const QString time = QStringLiteral("2021-03-25 14:05:00");
    InsertRaw({1, time, 120, QByteArray(96, 'a')});
    InsertRaw({2, QStringLiteral("not a date"), 120, QByteArray(96, 'b')});
    InsertRaw({3, time, QVariant(), QByteArray(96, 'c')});
    InsertRaw({4, QStringLiteral("2021-03-26 08:00:00"), -100, QByteArray(90, 'd')});
    InsertRaw({5, time, 0, QByteArray(100, 'e')});
    InsertRaw({6, time, 7, QStringLiteral("\u20ac\u0178xyz")});  // a text in code page 1252 characters

    EXPECT_EQ(Load().items, 4);
    EXPECT_EQ(model_.ItemTexts(), (QStringList{"202103251405 00120", "202103260800 65435", "202103251405 00000",
                                               "202103251405 00007"}));
    ASSERT_EQ(state_.SpectrumTexts.size(), 4);
    EXPECT_EQ(state_.SpectrumTexts[0], QString(96, u'a'));
    // Data of 90 characters are padded with spaces to 96; the 100 characters of row 5 are cut to
    // 96.
    EXPECT_EQ(state_.SpectrumTexts[1], QString(90, u'd') + QString(6, u' '));  // channels 91..96 read 32
    EXPECT_EQ(state_.SpectrumTexts[2], QString(96, u'e'));
    // The code page 1252 characters € and Ÿ read back as counts 0x80 and 0x9F.
    const std::array<int, kSpectrumChannels> counts = SpectrumCounts(state_.SpectrumTexts[3]);
    EXPECT_EQ(counts[0], 0x80);
    EXPECT_EQ(counts[1], 0x9F);
    EXPECT_EQ(counts[2], 'x');
    EXPECT_EQ(counts[95], ' ');
}

// An empty database reports LocalText 30. One spectrum over kSpectrumListLimit sets
// tooManySpectra, empties both the list and the old SpectrumTexts, and reports LocalText 31.
TEST_F(SpectrumListTest, NoSpectraAndTooManySpectraLeaveTheListEmpty)
{
    ASSERT_TRUE(CreateProbeDatabase(DatabasePath(), nullptr));
    Load();
    EXPECT_EQ(model_.rowCount(), 0);
    EXPECT_EQ(frontend_.linkStatus(), Probe() + LocalText(30, state_.LanguageIndex));

    {
        ProbeStore store(state_, frontend_, data_);
        for (int i = 0; i <= kSpectrumListLimit; ++i)
            ASSERT_TRUE(store.StoreSpectrum(1));
    }
    state_.SpectrumTexts = QStringList{QStringLiteral("old")};
    const SpectrumListResult result = Load();
    EXPECT_TRUE(result.tooManySpectra);
    EXPECT_EQ(model_.rowCount(), 0);
    EXPECT_TRUE(state_.SpectrumTexts.isEmpty());
    EXPECT_EQ(frontend_.linkStatus(), Probe() + LocalText(31, state_.LanguageIndex));
}

TEST_F(SpectrumListTest, AnEngineErrorIsReportedWithTheFileName)
{
    // A database file holding only the table "other" makes the S_spektrum query fail. The error
    // names the file SN_123.MDB and the table.
    RawDatabase(DatabasePath()).Run(QStringLiteral("CREATE TABLE other (x)"));
    const SpectrumListResult result = Load();
    EXPECT_EQ(frontend_.linkStatus(), result.errorText);
    EXPECT_TRUE(result.errorText.startsWith(QStringLiteral("Error in file ")));
    EXPECT_TRUE(result.errorText.contains(QStringLiteral("SN_123.MDB")));
    EXPECT_TRUE(result.errorText.contains(QStringLiteral("S_spektrum")));
}

TEST_F(SpectrumListTest, WithoutASerialTheListIsEmptied)
{
    InsertRaw({1, QStringLiteral("2021-03-25 14:05:00"), 1, QByteArray(96, 'a')});
    Load();
    ASSERT_EQ(model_.rowCount(), 1);
    state_.ProbeList[1].clear();
    EXPECT_FALSE(Load().queried);
    EXPECT_EQ(model_.rowCount(), 0);
    EXPECT_TRUE(state_.SpectrumTexts.isEmpty());
}

// Rows can be ticked through setData in the check-state role or through SetChecked, and
// CheckedRows lists them in ascending order.
TEST(SpectrumListModel, TicksLinesAndForgetsTheTicksOnNewLines)
{
    SpectrumListModel model;
    model.SetItems({"a", "b", "c"});
    EXPECT_EQ(model.flags(model.index(0)) & Qt::ItemIsUserCheckable, Qt::ItemIsUserCheckable);
    EXPECT_TRUE(model.setData(model.index(2), Qt::Checked, Qt::CheckStateRole));
    model.SetChecked(0, true);
    EXPECT_EQ(model.CheckedRows(), (QList<int>{0, 2}));
    EXPECT_EQ(model.data(model.index(2), Qt::CheckStateRole).toInt(), Qt::Checked);
    model.SetAllChecked(false);
    EXPECT_TRUE(model.CheckedRows().isEmpty());
    model.SetAllChecked(true);
    // SetItems drops every tick, even right after SetAllChecked(true).
    model.SetItems({"d"});
    EXPECT_TRUE(model.CheckedRows().isEmpty());
}

}  // namespace
}  // namespace kestrel::test
