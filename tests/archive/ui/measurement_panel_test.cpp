// The archive tab's measurements over a real archive file, through the real
// windows: a new measurement from the range shown, the operator remembered,
// the calibration, a survey of two measurements, deletion.
#include "archive/ui/measurement_panel.h"
#include "archive/ui/measurement_dialog.h"
#include "support/report_archive.h"
#include "widgets/user_dialogs.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

using namespace kestrel;

namespace {

// Fills each window as the test says and presses OK (or Cancel).
class FillingDialogs : public UserDialogs {
public:
    // Each message the panel would show in a window is kept in told instead, so no window opens
    // during a test.
    void Inform(QWidget*, const QString& text, QMessageBox::Icon, const QString&) override { told.append(text); }
    // Every question is recorded and answered yes, so a deletion is always confirmed; the deletion
    // test counts asked to prove exactly one question was put.
    bool AskYesNo(QWidget*, const QString& text, const QString&) override
    {
        asked.append(text);
        return true;
    }
    // The test's fill function stands in for the user: it edits the dialog's widgets, and the
    // dialog is never shown. An empty fill leaves every field as the panel proposed it. The dialog
    // is then reported Accepted or Rejected according to accept.
    int RunModal(QDialog& dialog) override
    {
        if (fill)
            fill(dialog);
        return accept ? QDialog::Accepted : QDialog::Rejected;
    }
    // Only the file-name part of the panel's proposal is kept, so a test can compare it without
    // the directory; saveAs is returned as if the user had chosen it.
    QString SaveFileName(QWidget*, const QString&, const QString& proposed, const QString&) override
    {
        proposedName = QFileInfo(proposed).fileName();
        return saveAs;
    }
    QString OpenFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    // Any text prompt is treated as cancelled; cancelled is written through unchecked, so the
    // caller must pass a valid pointer.
    QString AskText(QWidget*, const QString&, const QString&, const QString&, bool* cancelled) override
    {
        *cancelled = true;
        return {};
    }

    // Both fill and accept are read at each RunModal call, so a test may change them between
    // calls.
    std::function<void(QDialog&)> fill;
    bool accept = true;
    QString saveAs, proposedName;
    QStringList told, asked;
};

// ASSERT_NE in a void helper returns only from Type, so a missing field fails the test but the
// test itself goes on.
void Type(QDialog& dialog, const char* name, const QString& text)
{
    QLineEdit* edit = dialog.findChild<QLineEdit*>(QLatin1String(name));
    ASSERT_NE(edit, nullptr) << name;
    edit->setText(text);
}

QString Field(QDialog& dialog, const char* name)
{
    QLineEdit* edit = dialog.findChild<QLineEdit*>(QLatin1String(name));
    return edit ? edit->text() : QStringLiteral("<none>");
}

struct MeasurementPanelFixture : ::testing::Test {
    void SetUp() override
    {
        // A remembered operator from an earlier run would prefill the dialogs, so it is cleared
        // before the panel exists and again in TearDown.
        QSettings().remove(QStringLiteral("Operator"));
        ASSERT_TRUE(test::FillReportArchive(dir.path(), 72));
        ASSERT_TRUE(archive.Open(archive::ArchivePath(DataDirectory(dir.path()))));
        MeasurementPanelContext context;
        context.serial = [] { return test::kReportProbe.serial; };
        // These callbacks read the fixture at each call, so a test that changes range after SetUp
        // changes what the panel sees.
        context.range = [this] { return range; };
        context.report = [] {
            picture::ReportRequest r;
            r.referenceBqPerM3 = 250;
            return r;
        };
        // The panel's messages are collected here and printed when an assertion fails.
        context.say = [this](const QString& text) { said.append(text); };
        // panel is declared last, so it is destroyed before archive and dialogs, which it refers
        // to.
        panel = std::make_unique<MeasurementPanel>(archive, dialogs, context, 1);
        panel->show();
        panel->Reload();
    }
    void TearDown() override { QSettings().remove(QStringLiteral("Operator")); }

    // Reads straight from the archive, independently of the panel's table, with a
    // default-constructed first argument to List.
    QVector<archive::Measurement> Stored()
    {
        QVector<archive::Measurement> list;
        archive::MeasurementBook(archive).List({}, &list);
        return list;
    }

    QTemporaryDir dir;
    archive::Archive archive;
    FillingDialogs dialogs;
    // Both ends are at UTC+01:00; the first test expects a new measurement to store exactly these
    // two instants.
    archive::TimeRange range{QDateTime(QDate(2026, 2, 2), QTime(0, 0), Qt::OffsetFromUTC, 3600),
                             QDateTime(QDate(2026, 2, 3), QTime(23, 0), Qt::OffsetFromUTC, 3600)};
    QStringList said;
    std::unique_ptr<MeasurementPanel> panel;
};

}  // namespace

TEST_F(MeasurementPanelFixture, ANewMeasurementTakesTheRangeShownAndTheOperatorIsRemembered)
{
    dialogs.fill = [](QDialog& d) {
        Type(d, "room", QStringLiteral("Kitchen"));
        Type(d, "operator", QStringLiteral("Jana Nováková"));
        Type(d, "licence", QStringLiteral("L-5"));
        // Index 2 of the purpose box is expected to be stored as Purpose::LongTerm.
        d.findChild<QComboBox*>(QStringLiteral("purpose"))->setCurrentIndex(2);  // long-term
        d.findChild<QSpinBox*>(QStringLiteral("discardHours"))->setValue(6);
    };
    // Clicking the named button, rather than calling NewMeasurement, also checks that the button
    // is connected.
    panel->findChild<QPushButton*>(QStringLiteral("newMeasurement"))->click();
    QVector<archive::Measurement> stored = Stored();
    ASSERT_EQ(stored.size(), 1) << said.join(u'\n').toStdString();
    EXPECT_EQ(stored[0].room, QStringLiteral("Kitchen"));
    EXPECT_EQ(stored[0].by.licence, QStringLiteral("L-5"));
    EXPECT_EQ(stored[0].purpose, archive::Purpose::LongTerm);
    EXPECT_EQ(stored[0].discardHours, 6);
    EXPECT_EQ(stored[0].from, range.from);
    EXPECT_EQ(stored[0].to, range.to);
    // One row in the table shows that the panel reloaded its list after the measurement was
    // stored.
    EXPECT_EQ(panel->findChild<QTableWidget*>(QStringLiteral("measurements"))->rowCount(), 1);

    // The next new measurement opens with the same operator; Cancel keeps nothing.
    QString operatorShown;
    // This fill only reads the fields, so it captures what the dialog proposes; with accept false,
    // RunModal reports Rejected.
    dialogs.fill = [&](QDialog& d) { operatorShown = Field(d, "operator") + u'/' + Field(d, "licence"); };
    dialogs.accept = false;
    panel->NewMeasurement();
    EXPECT_EQ(operatorShown, QStringLiteral("Jana Nováková/L-5"));
    EXPECT_EQ(Stored().size(), 1);
}

TEST_F(MeasurementPanelFixture, CalibrationSurveyAndDeletion)
{
    for (const QString& room : {QStringLiteral("Kitchen"), QStringLiteral("Attic")}) {
        // room is captured by value because the lambda stays in dialogs after this loop iteration
        // ends.
        dialogs.fill = [room](QDialog& d) { Type(d, "room", room); };
        panel->NewMeasurement();
    }
    ASSERT_EQ(Stored().size(), 2);
    dialogs.fill = [](QDialog& d) {
        d.findChild<QDateEdit*>(QStringLiteral("calibrationDate"))->setDate(QDate(2026, 1, 10));
        d.findChild<QLineEdit*>(QStringLiteral("certificate"))->setText(QStringLiteral("C-9"));
        d.findChild<QDoubleSpinBox*>(QStringLiteral("uncertainty"))->setValue(12.5);
    };
    panel->findChild<QPushButton*>(QStringLiteral("calibration"))->click();
    // The calibration is stored per probe serial and read back here without the panel.
    const std::optional<archive::Calibration> c = archive::MeasurementBook(archive).CalibrationOf(test::kReportProbe.serial);
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ(c->certificate, QStringLiteral("C-9"));
    // value_or(0) turns a missing uncertainty into a failed comparison instead of reading an empty
    // optional.
    EXPECT_DOUBLE_EQ(c->uncertaintyPercent.value_or(0), 12.5);

    // Both chosen: one survey, named by the probe and the period.
    auto* list = panel->findChild<QTableWidget*>(QStringLiteral("measurements"));
    // Selecting every row makes both measurements chosen for the survey.
    list->selectAll();
    ASSERT_EQ(panel->ChosenIds().size(), 2);
    dialogs.saveAs = dir.filePath(QStringLiteral("survey.pdf"));
    panel->findChild<QPushButton*>(QStringLiteral("reportMeasurements"))->click();
    // The proposal is the probe serial followed by the first and last days of the range the
    // measurements were given.
    EXPECT_EQ(dialogs.proposedName, QStringLiteral("RN-0042_2026-02-02_2026-02-03.pdf"));
    QProcess text;
    // The "-" argument makes pdftotext write to standard output. If the tool does not run, pdf is
    // empty and the checks below fail.
    text.start(QStringLiteral("pdftotext"), {dialogs.saveAs, QStringLiteral("-")});
    text.waitForFinished(30000);
    const QString pdf = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(pdf.contains(QStringLiteral("Radon survey of a building"))) << said.join(u'\n').toStdString();
    EXPECT_TRUE(pdf.contains(QStringLiteral("C-9")));

    // selectRow replaces the earlier selection, so only the first measurement is deleted.
    list->selectRow(0);
    panel->findChild<QPushButton*>(QStringLiteral("deleteMeasurement"))->click();
    ASSERT_EQ(dialogs.asked.size(), 1);
    EXPECT_EQ(Stored().size(), 1);
    EXPECT_EQ(list->rowCount(), 1);
}

// Nothing is proposed that nobody measured or certified: a new measurement
// starts at the range's first record, and the calibration window opens
// empty, so OK alone records nothing.
TEST_F(MeasurementPanelFixture, ProposalsComeFromRecordsAndCertificatesOnly)
{
    range.from = QDateTime(QDate(2026, 2, 1), QTime(0, 0), Qt::OffsetFromUTC, 3600);
    range.to = QDateTime(QDate(2026, 2, 6), QTime(23, 59), Qt::OffsetFromUTC, 3600);
    // An empty fill accepts the dialog exactly as proposed.
    dialogs.fill = {};
    panel->NewMeasurement();
    QVector<archive::Measurement> stored = Stored();
    ASSERT_EQ(stored.size(), 1) << said.join(u'\n').toStdString();
    EXPECT_EQ(stored[0].from, QDateTime(QDate(2026, 2, 2), QTime(0, 0), Qt::OffsetFromUTC, 3600));
    EXPECT_EQ(stored[0].to, QDateTime(QDate(2026, 2, 4), QTime(23, 0), Qt::OffsetFromUTC, 3600));
    // QDateTime equality compares instants, so the same moment at another offset would pass the
    // checks above; this line checks that the offset itself was kept.
    EXPECT_EQ(stored[0].from.offsetFromUtc(), 3600);

    QStringList shown;
    dialogs.fill = [&shown](QDialog& d) {
        // An empty date edit or spin box is expected to show a dash instead of a proposed value.
        for (const char* name : {"calibrationDate", "calibrationDue"})
            shown.append(d.findChild<QDateEdit*>(QLatin1String(name))->text());
        shown.append(d.findChild<QDoubleSpinBox*>(QStringLiteral("uncertainty"))->text());
    };
    panel->EditCalibration();
    EXPECT_EQ(shown, (QStringList{QStringLiteral("—"), QStringLiteral("—"), QStringLiteral("—")}));
    EXPECT_FALSE(archive::MeasurementBook(archive).CalibrationOf(test::kReportProbe.serial).has_value());
    // OK with no date stores nothing and reports through context.say, so the last message said
    // explains the refusal.
    EXPECT_TRUE(said.last().contains(QStringLiteral("needs its date"))) << said.join(u'\n').toStdString();
}
