// The archive tab over a real archive file: what it lists and sums up, and
// what its buttons write and delete.
#include "archive/ui/archive_page.h"
#include "archive/archive.h"
#include "shell/application_state.h"
#include "support/report_archive.h"
#include "widgets/user_dialogs.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kestrel;

namespace {

// Answers every dialog as a test script says, and remembers the questions.
class ScriptedAnswers : public UserDialogs {
public:
    void Inform(QWidget*, const QString& text, MessageIcon, const QString&) override { told.append(text); }
    bool AskYesNo(QWidget*, const QString& text, const QString&) override
    {
        asked.append(text);
        return yes;
    }
    int RunModal(QDialog&) override { return 0; }
    QString SaveFileName(QWidget*, const QString&, const QString&, const QString&) override { return saveAs; }
    QString OpenFileName(QWidget*, const QString&, const QString&) override { return open; }
    QString AskText(QWidget*, const QString&, const QString&, const QString&, bool* cancelled) override
    {
        *cancelled = true;
        return {};
    }

    bool yes = false;
    QString saveAs, open;
    QStringList told, asked;
};

struct ArchivePageFixture : ::testing::Test {
    void SetUp() override
    {
        ASSERT_TRUE(test::FillReportArchive(dir.path(), 72));
        page = std::make_unique<ArchivePage>(archive::ArchivePath(DataDirectory(dir.path())), dialogs, 1);
        page->resize(1000, 600);
        page->show();
        page->Reload();
        Settle();
    }
    // The figures follow the chart once the events of the change have run.
    static void Settle() { QCoreApplication::processEvents(); }
    template <class W>
    W* Find(const char* name)
    {
        return page->findChild<W*>(QLatin1String(name));
    }
    void Press(const char* name) { Find<QPushButton>(name)->click(); }

    QTemporaryDir dir;
    ScriptedAnswers dialogs;
    std::unique_ptr<ArchivePage> page;
};

}  // namespace

// A probe at 19200 measuring by method AC: the tab shows method AC, whose
// figures its records hold, and says that method A has none (not a mean of
// zeros); a repeated probe time is warned of.
TEST_F(ArchivePageFixture, TheTabTakesTheMethodTheRecordsCarryAndWarns)
{
    archive::Archive archive;
    ASSERT_TRUE(archive.Open(archive::ArchivePath(DataDirectory(dir.path()))));
    ASSERT_TRUE(archive.BeginDownload({QStringLiteral("AA-AC"), QStringLiteral("KAVOR"), QStringLiteral("B03"), 19200},
                                      QDateTime(QDate(2026, 2, 10), QTime(9, 0), Qt::OffsetFromUTC, 3600)));
    for (int i = 0; i < 24; ++i) {
        ProbeRecord r;
        r.time = test::kReportStart + 3600.0 * i;
        r.ACRn = 660;
        r.Alg = 1;
        r.T = 20;
        r.H = 50;
        ASSERT_TRUE(archive.AddRecord(r));
    }
    ProbeRecord again;
    again.time = test::kReportStart;
    again.ACRn = 700;
    again.Alg = 1;
    ASSERT_TRUE(archive.AddRecord(again));
    archive.EndDownload();
    page->Reload();
    Find<QTableWidget>("ArchiveProbes")->selectRow(0);  // "AA-AC" sorts first
    Settle();
    ASSERT_EQ(page->SelectedSerial(), QStringLiteral("AA-AC"));
    EXPECT_EQ(Find<QComboBox>("ArchiveMethod")->currentText(), QStringLiteral("AC"));
    Settle();
    QString summary = Find<QLabel>("ArchiveSummary")->text();
    EXPECT_TRUE(summary.contains(QStringLiteral("661.6 Bq/m³"))) << summary.toStdString();  // (24 x 660 + 700) / 25
    EXPECT_TRUE(summary.contains(QStringLiteral("share their probe time"))) << summary.toStdString();
    Find<QComboBox>("ArchiveMethod")->setCurrentIndex(0);
    Settle();
    summary = Find<QLabel>("ArchiveSummary")->text();
    EXPECT_TRUE(summary.contains(QStringLiteral("no records of method A"))) << summary.toStdString();
    EXPECT_FALSE(summary.contains(QStringLiteral("0.0 Bq/m³"))) << summary.toStdString();
}

TEST_F(ArchivePageFixture, AProbeChosenShowsItsWholeRecordChartedAndSummedUp)
{
    EXPECT_EQ(Find<QTableWidget>("ArchiveProbes")->rowCount(), 1);
    EXPECT_EQ(page->SelectedSerial(), QStringLiteral("RN-0042"));
    // 72 hourly records alternating 100 and 300: mean 200, half of them above 150.
    const QString summary = Find<QLabel>("ArchiveSummary")->text();
    EXPECT_TRUE(summary.contains(QLatin1String("72"))) << summary.toStdString();
    EXPECT_TRUE(summary.contains(QStringLiteral("200.0 Bq/m³"))) << summary.toStdString();
    EXPECT_FALSE(page->Chart().items.isEmpty());

    Find<QComboBox>("ArchiveReference")->setEditText(QStringLiteral("150"));
    EXPECT_TRUE(Find<QLabel>("ArchiveSummary")->text().contains(QLatin1String("50.0 %")));
    Find<QComboBox>("ArchiveUnit")->setCurrentIndex(1);  // pCi/L: 200 / 37
    Settle();
    EXPECT_TRUE(Find<QLabel>("ArchiveSummary")->text().contains(QLatin1String("5.4 pCi/L")));
}

TEST_F(ArchivePageFixture, TheButtonsWriteTheRangeShownAsCsvReportAndImage)
{
    // One day of the three: 24 records.
    Find<QDateEdit>("ArchiveTo")->setDate(Find<QDateEdit>("ArchiveFrom")->date());
    const qint64 inRange = [&] {
        archive::Archive archive;
        archive.Open(archive::ArchivePath(DataDirectory(dir.path())));
        return qint64(archive.Records(QStringLiteral("RN-0042"), page->ShownRange()).size());
    }();
    ASSERT_GT(inRange, 0);
    ASSERT_LT(inRange, 72);

    dialogs.saveAs = dir.filePath(QStringLiteral("range.csv"));
    Press("ArchiveCsvButton");
    QFile csv(dialogs.saveAs);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    EXPECT_EQ(csv.readAll().count('\n'), inRange + 1);  // the header and a line a record

    for (const char* name : {"report.pdf", "chart.svg", "chart.png"}) {
        dialogs.saveAs = dir.filePath(QLatin1String(name));
        Press(QLatin1String(name).startsWith(QLatin1String("report")) ? "ArchiveReportButton" : "ArchiveImageButton");
        EXPECT_GT(QFile(dialogs.saveAs).size(), 500) << name << " "
                                                     << Find<QLabel>("ArchiveStatus")->text().toStdString();
    }
}

TEST_F(ArchivePageFixture, DeletingARangeAsksFirstAndRemovesOnlyThatRange)
{
    Find<QDateEdit>("ArchiveTo")->setDate(Find<QDateEdit>("ArchiveFrom")->date());
    dialogs.yes = false;
    Press("ArchiveDeleteButton");
    ASSERT_EQ(dialogs.asked.size(), 1);
    EXPECT_TRUE(dialogs.asked.first().contains(QLatin1String("RN-0042")));
    EXPECT_EQ(Find<QTableWidget>("ArchiveProbes")->item(0, 2)->text(), QStringLiteral("72"));

    dialogs.yes = true;
    Press("ArchiveDeleteButton");
    const int left = Find<QTableWidget>("ArchiveProbes")->item(0, 2)->text().toInt();
    EXPECT_GT(left, 0);
    EXPECT_LT(left, 72);
}

TEST_F(ArchivePageFixture, TheTabSpeaksTheChosenLanguage)
{
    page->SetLanguage(2);
    EXPECT_EQ(Find<QPushButton>("ArchiveDeleteButton")->text(), QStringLiteral("Löschen…"));
    page->SetLanguage(0);
    EXPECT_EQ(Find<QPushButton>("ArchiveDeleteButton")->text(), QStringLiteral("Smazat…"));
}
