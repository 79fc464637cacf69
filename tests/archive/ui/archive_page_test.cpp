// The archive tab over a real archive file: what it lists and sums up, and
// what its buttons write and delete.
#include "archive/ui/archive_page.h"
#include "archive/archive.h"
#include "archive/measurements.h"
#include "archive/report_texts.h"
#include "shell/application_state.h"
#include "support/report_archive.h"
#include "widgets/user_dialogs.h"

#include <QComboBox>
#include <QDialog>
#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

using namespace kestrel;

namespace {

// Answers every dialog as a test script says, and remembers the questions.
class ScriptedAnswers : public UserDialogs {
public:
    void Inform(QWidget*, const QString& text, QMessageBox::Icon, const QString&) override { told.append(text); }
    bool AskYesNo(QWidget*, const QString& text, const QString&) override
    {
        asked.append(text);
        return yes;
    }
    int RunModal(QDialog& dialog) override
    {
        if (onModal)
            onModal(dialog);
        return 0;
    }
    QString SaveFileName(QWidget*, const QString&, const QString& proposedPath, const QString&) override
    {
        proposed << proposedPath;
        return saveAs;
    }
    QString OpenFileName(QWidget*, const QString&, const QString&, const QString& folder) override
    {
        proposed << folder;
        return open;
    }
    QString AskText(QWidget*, const QString&, const QString&, const QString&, bool* cancelled) override
    {
        *cancelled = true;
        return {};
    }

    bool yes = false;
    std::function<void(QDialog&)> onModal;
    QString saveAs, open;
    QStringList proposed;  // the paths the save dialogs proposed, the folders the open dialogs began in
    QStringList told, asked;
};

bool WaitUntilActive(QWidget* window)
{
    QDeadlineTimer deadline(5000);
    while (!window->isActiveWindow() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return window->isActiveWindow();
}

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
    // Neither version of the conflicting probe time is in the figures: 23 records of 660.
    EXPECT_TRUE(summary.contains(QStringLiteral("<b>Records:</b> 23<br>"))) << summary.toStdString();
    EXPECT_TRUE(summary.contains(QStringLiteral("<b>Mean:</b> 660.0 Bq/m³"))) << summary.toStdString();
    EXPECT_TRUE(summary.contains(QStringLiteral("2 record(s) at 1 probe time(s) conflict"))) << summary.toStdString();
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
    // The image is the chart on screen, at its size.
    QFile svg(dir.filePath(QStringLiteral("chart.svg")));
    ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
    EXPECT_EQ(svg.readAll(), picture::SvgText(page->Chart()));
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

// An import keeps the figures of the range on screen, whatever it brings:
// nothing new, or a file that is no working copy, told in the user's words.
TEST_F(ArchivePageFixture, TheFiguresOfTheRangeStayThroughEveryImport)
{
    Find<QDateEdit>("ArchiveTo")->setDate(Find<QDateEdit>("ArchiveFrom")->date());
    Settle();
    const archive::TimeRange range = page->ShownRange();
    const auto summary = [&] { return Find<QLabel>("ArchiveSummary")->text(); };
    const QString dayFigures = summary();
    ASSERT_TRUE(dayFigures.contains(QStringLiteral("Bq/m³"))) << dayFigures.toStdString();

    dialogs.saveAs = dir.filePath(QStringLiteral("RN-0042_2026-01-01_2026-01-01.csv"));
    Press("ArchiveCsvButton");
    QFile notACopy(dir.filePath(QStringLiteral("SN_RN-0042.MDB")));
    ASSERT_TRUE(notACopy.open(QIODevice::WriteOnly));
    notACopy.write("serial,time\nRN-0042,2026-01-01\n");
    notACopy.close();
    struct Case {
        QString file;
        int language;
        QString said;
    };
    const Case cases[] = {
        {dialogs.saveAs, 1, QStringLiteral("Imported for probe RN-0042: 0 new, ")},
        {notACopy.fileName(), 1,
         QDir::toNativeSeparators(notACopy.fileName())
             + QStringLiteral(" is not a working copy of a probe: choose a file SN_….MDB from the DATABASE folder, "
                              "or a CSV or JSON Lines export.")},
        {notACopy.fileName(), 2,
         QDir::toNativeSeparators(notACopy.fileName()) + QStringLiteral(" ist keine Arbeitskopie einer Sonde")},
        {dir.filePath(QStringLiteral("SN_GONE.MDB")), 0, QStringLiteral("nelze přečíst")},
    };
    for (const Case& c : cases) {
        page->SetLanguage(c.language);
        Settle();
        const QString figures = summary();
        dialogs.open = c.file;
        Press("ArchiveImportButton");
        Settle();
        EXPECT_TRUE(Find<QLabel>("ArchiveStatus")->text().contains(c.said))
            << Find<QLabel>("ArchiveStatus")->text().toStdString();
        EXPECT_EQ(summary(), figures) << c.file.toStdString();
        EXPECT_EQ(page->ShownRange().from, range.from);
        EXPECT_EQ(page->ShownRange().to, range.to);
    }
}

// A change of language sums the range up again in the new words, never
// leaving the figures blank.
TEST_F(ArchivePageFixture, TheFiguresFollowAChangeOfLanguage)
{
    for (int language : {2, 3, 0, 1}) {
        page->SetLanguage(language);
        Settle();
        const QString figures = Find<QLabel>("ArchiveSummary")->text();
        EXPECT_TRUE(figures.contains(QStringLiteral("200.0 Bq/m³"))) << language << figures.toStdString();
        EXPECT_TRUE(figures.contains(archive::ReportText(archive::TextId::Mean, language).toHtmlEscaped()))
            << language << figures.toStdString();
    }
}

// The save dialogs propose the probe and the days of the range as the name,
// in the data folder, and then in the folder last chosen for that kind of
// file; the import begins in the probes' working copies.
TEST_F(ArchivePageFixture, FileDialogsProposeWhatIsInsideWhereThatKindWentLast)
{
    const QString from = Find<QDateEdit>("ArchiveFrom")->date().toString(Qt::ISODate);
    const QString to = Find<QDateEdit>("ArchiveTo")->date().toString(Qt::ISODate);
    const QString name = QStringLiteral("RN-0042_%1_%2").arg(from, to);
    ASSERT_NE(from, to);
    const QString data = QFileInfo(dir.path()).absoluteFilePath();
    ASSERT_TRUE(QDir(data).mkpath(QStringLiteral("pictures")));

    dialogs.saveAs.clear();  // every dialog cancelled, so nothing is remembered
    Press("ArchiveCsvButton");
    Press("ArchiveReportButton");
    Press("ArchiveImportButton");
    EXPECT_EQ(dialogs.proposed, QStringList({data + u'/' + name + QStringLiteral(".csv"),
                                             data + u'/' + name + QStringLiteral(".pdf"),
                                             data + QStringLiteral("/DATABASE")}));

    dialogs.saveAs = data + QStringLiteral("/pictures/chart.png");
    Press("ArchiveImageButton");
    dialogs.saveAs.clear();
    dialogs.proposed.clear();
    Press("ArchiveImageButton");
    Press("ArchiveCsvButton");
    EXPECT_EQ(dialogs.proposed, QStringList({data + QStringLiteral("/pictures/") + name + QStringLiteral(".png"),
                                             data + u'/' + name + QStringLiteral(".csv")}));
}

// Tab walks the tab as it is laid out: the probe list, the range row, the
// buttons, and leaves the list at once.
TEST_F(ArchivePageFixture, TabFollowsTheLayout)
{
    page->activateWindow();
    ASSERT_TRUE(WaitUntilActive(page.get()));
    auto* probes = Find<QTableWidget>("ArchiveProbes");
    probes->setFocus();
    QStringList walked{probes->objectName()};
    // A date takes a Tab a part (year, month, day) before the next control.
    for (int i = 0; i < 15; ++i) {
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        ASSERT_NE(QApplication::focusWidget(), nullptr) << walked.join(u' ').toStdString();
        QApplication::sendEvent(QApplication::focusWidget(), &tab);
        QWidget* focus = QApplication::focusWidget();
        while (focus && !focus->objectName().startsWith(QLatin1String("Archive")))
            focus = focus->parentWidget();  // the line edit of an editable box
        if (!focus || walked.last() != focus->objectName())
            walked << (focus ? focus->objectName() : QString());
    }
    EXPECT_EQ(walked, QStringList({"ArchiveProbes", "ArchiveFrom", "ArchiveTo", "ArchiveMethod", "ArchiveReference",
                                   "ArchiveUnit", "ArchiveCsvButton", "ArchiveReportButton", "ArchiveImageButton",
                                   "ArchiveMeasurementsButton", "ArchiveImportButton", "ArchiveDeleteButton"}));
}

// The tab's measurements: a window listing the chosen probe's measurements,
// whose new ones take the range shown.
TEST_F(ArchivePageFixture, MeasurementsOpenForTheProbeAndRangeShown)
{
    archive::Archive archive;
    ASSERT_TRUE(archive.Open(archive::ArchivePath(DataDirectory(dir.path()))));
    archive::Measurement m;
    m.serial = test::kReportProbe.serial;
    m.from = QDateTime(QDate(2026, 2, 2), QTime(0, 0), Qt::OffsetFromUTC, 3600);
    m.to = m.from.addDays(1);
    m.room = QStringLiteral("Cellar");
    ASSERT_TRUE(archive::MeasurementBook(archive).Add(m).has_value());
    Find<QTableWidget>("ArchiveProbes")->selectRow(0);
    Settle();
    int listed = -1;
    QString room;
    dialogs.onModal = [&](QDialog& window) {
        auto* list = window.findChild<QTableWidget*>(QStringLiteral("measurements"));
        listed = list ? list->rowCount() : -1;
        room = list && listed > 0 ? list->item(0, 3)->text() : QString();
    };
    Press("ArchiveMeasurementsButton");
    EXPECT_EQ(listed, 1);
    EXPECT_EQ(room, QStringLiteral("Cellar"));
}

// Items that a measurement uses go only after a second question that names it.
TEST_F(ArchivePageFixture, DeletingItemsAMeasurementUsesAsksAgainNamingIt)
{
    {
        archive::Archive archive;
        ASSERT_TRUE(archive.Open(archive::ArchivePath(DataDirectory(dir.path()))));
        archive::Measurement m;
        m.serial = test::kReportProbe.serial;
        m.from = QDateTime(QDate(2026, 2, 2), QTime(0, 0), Qt::OffsetFromUTC, 3600);  // the first record
        m.to = m.from.addSecs(24 * 3600);
        m.room = QStringLiteral("Cellar");
        ASSERT_TRUE(archive::MeasurementBook(archive).Add(m).has_value());
    }
    Find<QDateEdit>("ArchiveTo")->setDate(Find<QDateEdit>("ArchiveFrom")->date());
    dialogs.yes = true;
    Press("ArchiveDeleteButton");
    ASSERT_EQ(dialogs.asked.size(), 2);
    EXPECT_TRUE(dialogs.asked[1].contains(QStringLiteral("Cellar"))) << dialogs.asked[1].toStdString();
    EXPECT_LT(Find<QTableWidget>("ArchiveProbes")->item(0, 2)->text().toInt(), 72);
}
