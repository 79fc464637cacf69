// The export windows over a real database: the save dialog is answered by
// the test, the rest is the program's own.
#include "store/probe_db_fixture.h"

#include "export/export_texts.h"
#include "export/record_export.h"
#include "export/spectrum_export.h"
#include "export/ui/export_dialogs.h"
#include "widgets/user_dialogs.h"
#include "store/probe_store.h"
#include "views/record_history.h"
#include "views/spectrum_list.h"

#include <QDialog>
#include <QFile>

namespace kestrel::test {
namespace {

// Answers the save dialog with a path of the test's choosing and keeps what
// it was asked.
class AnsweringDialogs : public UserDialogs {
public:
    void Inform(QWidget*, const QString&, QMessageBox::Icon, const QString&) override {}
    bool AskYesNo(QWidget*, const QString&, const QString&) override { return false; }
    int RunModal(QDialog&) override { return 0; }
    QString SaveFileName(QWidget*, const QString& title, const QString& proposedPath, const QString& filter) override
    {
        titles << title;
        proposed << proposedPath;
        filters << filter;
        return answer;
    }
    QString OpenFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QString AskText(QWidget*, const QString&, const QString&, const QString&, bool* cancelled) override
    {
        if (cancelled)
            *cancelled = true;
        return {};
    }

    QString answer;
    QStringList titles;
    QStringList proposed;
    QStringList filters;
};

QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

class ExportDialogsTest : public ProbeDbFixture {
protected:
    void SetUp() override
    {
        ProbeDbFixture::SetUp();
        state_.LanguageIndex = 1;
        state_.ProbeSerial = QByteArray("123\0", 4);
        ProbeStore store(state_, frontend_, data_);
        for (int i = 1; i <= 3; ++i) {
            state_.LastRecord.time = ProbeSeconds(2021, 3, 25, 14, i, 0);
            state_.LastRecord.ARn = float(100 * i);
            state_.LastRecord.T = int16_t(20 + i);
            ASSERT_TRUE(store.StoreRecord(1));
            state_.LastSpectrum.time = ProbeSeconds(2021, 3, 25, 15, i, 0);
            state_.LastSpectrum.measuringTime = 120 * i;
            state_.LastSpectrum.channels.fill(uint8_t(i));
            state_.LastSpectrum.channels[95] = 0;
            ASSERT_TRUE(store.StoreSpectrum(1));
        }
        store.Flush();
        state_.HistoryToText = QStringLiteral("3");
        ShowRecordHistory(state_, frontend_, data_, history_);
        LoadSpectrumList(state_, frontend_, data_, spectra_);
        ASSERT_EQ(history_.rowCount(), 3);
        ASSERT_EQ(spectra_.rowCount(), 3);
    }
    QString Path(const char* name) const { return temp_.filePath(QLatin1String(name)); }

    RecordHistoryModel history_;
    SpectrumListModel spectra_;
    AnsweringDialogs dialogs_;
    ExportDialogs exports_{state_, frontend_, data_, dialogs_};
};

TEST_F(ExportDialogsTest, RecordFileThroughTheWindowIsTheCoresFile)
{
    dialogs_.answer = Path("through-window.tab");
    const ExportOutcome outcome = exports_.ExportRecords(history_);
    ASSERT_EQ(outcome.status, ExportStatus::Written);
    ASSERT_TRUE(ExportRecords(state_, frontend_, history_, Path("core.tab")).status == ExportStatus::Written);
    EXPECT_EQ(FileBytes(Path("through-window.tab")), FileBytes(Path("core.tab")));
    EXPECT_TRUE(FileBytes(Path("core.tab")).contains("25.03.2021 14:01:00\t100\t"));

    EXPECT_EQ(dialogs_.titles, QStringList{"Save records"});
    EXPECT_EQ(dialogs_.proposed, QStringList{data_.RecordExportDirectory() + QStringLiteral("/RDN_123.tab")});
    EXPECT_EQ(dialogs_.filters, QStringList{"TABdata (*.tab);;All (*.*)"});
    ASSERT_FALSE(frontend_.messages.isEmpty());
    EXPECT_EQ(frontend_.messages[0].text, ExportDoneText(1, Path("through-window.tab")));
    EXPECT_EQ(frontend_.messages[0].icon, MessageIcon::Information);
}

TEST_F(ExportDialogsTest, SpectrumFileThroughTheWindowIsTheCoresFile)
{
    dialogs_.answer = Path("through-window.tab");
    ASSERT_EQ(exports_.ExportSpectra(spectra_).status, ExportStatus::Written);
    ASSERT_EQ(ExportSpectra(state_, frontend_, spectra_, Path("core.tab")).status, ExportStatus::Written);
    const QByteArray written = FileBytes(Path("through-window.tab"));
    EXPECT_EQ(written, FileBytes(Path("core.tab")));
    EXPECT_TRUE(written.startsWith("record\tRTI\tTime\tch[1]\t"));
    EXPECT_TRUE(written.contains("\r\n2\t25.03.2021 15:03\t360\t3\t3\t"));
    EXPECT_EQ(dialogs_.titles, QStringList{"Save spectra"});
    EXPECT_EQ(dialogs_.proposed, QStringList{data_.SpectrumExportDirectory() + QStringLiteral("/SPC_123.tab")});
}

TEST_F(ExportDialogsTest, DialogTitlesFollowTheLanguage)
{
    dialogs_.answer.clear();
    for (int16_t language = 0; language < 4; ++language) {
        state_.LanguageIndex = language;
        exports_.ExportRecords(history_);
        exports_.ExportSpectra(spectra_);
    }
    EXPECT_EQ(dialogs_.titles, (QStringList{QString::fromUtf8("Uložení záznamů"), QString::fromUtf8("Uložení spekter"),
                                            "Save records", "Save spectra", QString::fromUtf8("Datensätze speichern"),
                                            QString(), "Salvare i record", QString()}));
}

TEST_F(ExportDialogsTest, CancelWritesAndSaysNothing)
{
    dialogs_.answer.clear();
    EXPECT_EQ(exports_.ExportRecords(history_).status, ExportStatus::NoFileChosen);
    EXPECT_EQ(exports_.ExportSpectra(spectra_).status, ExportStatus::NoFileChosen);
    EXPECT_TRUE(frontend_.messages.isEmpty());
    EXPECT_TRUE(frontend_.questions.isEmpty());
}

TEST_F(ExportDialogsTest, AnExistingFileIsReplacedOnlyAfterYes)
{
    state_.LanguageIndex = 0;
    dialogs_.answer = Path("old.tab");
    {
        QFile old(dialogs_.answer);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("keep me");
    }
    frontend_.answers << false;
    EXPECT_EQ(exports_.ExportRecords(history_).status, ExportStatus::Declined);
    EXPECT_EQ(FileBytes(dialogs_.answer), QByteArray("keep me"));
    ASSERT_EQ(frontend_.questions.size(), 1);
    EXPECT_EQ(frontend_.questions[0], OverwriteQuestionTitle(0) + QStringLiteral(": ") + OverwriteQuestionText(0));

    frontend_.answers << true;
    EXPECT_EQ(exports_.ExportRecords(history_).status, ExportStatus::Written);
    EXPECT_EQ(FileBytes(dialogs_.answer).count('\n'), 3);  // header and three records
}

TEST_F(ExportDialogsTest, AFailedWriteIsReportedInTheInterfaceLanguage)
{
    state_.LanguageIndex = 2;
    dialogs_.answer = temp_.path();  // a folder cannot be written as a file
    const ExportOutcome outcome = exports_.ExportSpectra(spectra_);
    EXPECT_EQ(outcome.status, ExportStatus::Failed);
    ASSERT_EQ(frontend_.messages.size(), 1);
    EXPECT_EQ(frontend_.messages[0].icon, MessageIcon::Critical);
    EXPECT_TRUE(frontend_.messages[0].text.startsWith(QStringLiteral("Export fehlgeschlagen")))
        << frontend_.messages[0].text.toStdString();
}

TEST(ExportFilter, PipeFormBecomesQtFilters)
{
    EXPECT_EQ(QtFileFilter(QStringLiteral("TABdata (*.tab)|*.tab|All (*.*)|*.*")),
              QStringLiteral("TABdata (*.tab);;All (*.*)"));
    EXPECT_EQ(QtFileFilter(QStringLiteral("Text|*.txt;*.log")), QStringLiteral("Text (*.txt *.log)"));
}

}  // namespace
}  // namespace kestrel::test
