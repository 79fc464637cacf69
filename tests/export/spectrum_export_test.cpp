#include "export/spectrum_export.h"

#include "shell/application_state.h"
#include "shell/data_directory.h"
#include "store/probe_db_fixture.h"
#include "store/probe_store.h"
#include "views/spectrum_list.h"

#include <QFile>

namespace kestrel::test {
namespace {

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QString Counts(const QList<int>& counts)
{
    QByteArray bytes;
    for (const int count : counts)
        bytes.append(char(count));
    return QString::fromLatin1(bytes);
}

class SpectrumExportTest : public ProbeDbFixture {
protected:
    QString ExportPath() const { return temp_.path() + QStringLiteral("/out.tab"); }

    SpectrumListModel list_;
};

TEST_F(SpectrumExportTest, WritesTheListFromItsLastLineToItsFirst)
{
    QList<int> first(96, 0), second, third(96, 255);
    first[0] = 1;
    for (int k = 1; k <= 96; ++k)
        second << k;
    third[95] = 0;
    state_.LanguageIndex = 1;
    list_.SetItems({"202103251405 00120", "202103260800 65435", "202112312359 00007"});
    state_.SpectrumTexts = {Counts(first), Counts(second), Counts(third)};

    const ExportOutcome outcome = ExportSpectra(state_, frontend_, list_, ExportPath());
    EXPECT_EQ(outcome.status, ExportStatus::Written);
    EXPECT_EQ(ReadFile(ExportPath()), ReadFile(QStringLiteral(KESTREL_TEST_DATA "/export/fixtures/spc_english.tab")));
    ASSERT_EQ(frontend_.messages.size(), 1);
    EXPECT_TRUE(frontend_.messages[0].text.startsWith(QStringLiteral("Export of records done !\r\nTo file : ")));
}

TEST_F(SpectrumExportTest, AnEmptyListGivesTheHeaderLineAlone)
{
    ExportSpectra(state_, frontend_, list_, ExportPath());
    const QByteArray file = ReadFile(ExportPath());
    EXPECT_TRUE(file.startsWith("record\tRTI\tTime\tch[1]\tch[2]\t"));
    EXPECT_TRUE(file.endsWith("\tch[96]\r\n"));
    EXPECT_EQ(file.count('\n'), 1);
}

TEST_F(SpectrumExportTest, ExportsWhatTheListLoadedFromTheDatabase)
{
    state_.LastSpectrum.time = 0;
    state_.LastSpectrum.measuringTime = 0;
    state_.LastSpectrum.channels.fill(3);
    {
        ProbeStore store(state_, frontend_, data_);
        ASSERT_TRUE(store.StoreSpectrum(1));
    }
    LoadSpectrumList(state_, frontend_, data_, list_);
    ExportSpectra(state_, frontend_, list_, ExportPath());
    const QList<QByteArray> lines = ReadFile(ExportPath()).split('\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[1], "0\t01.01.2000 00:00\t0" + QByteArray("\t3").repeated(96) + "\r");
}

TEST_F(SpectrumExportTest, ProposesSpcAndTheSerialInTheExportFolder)
{
    state_.ProbeSerial = QByteArray("123\0", 4);
    EXPECT_EQ(ProposedSpectrumExportPath(state_, data_), data_.SpectrumExportDirectory() + QStringLiteral("/SPC_123.tab"));
}

}  // namespace
}  // namespace kestrel::test
