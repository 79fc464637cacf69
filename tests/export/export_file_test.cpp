#include "export/export_file.h"

#include "shell/application_state.h"
#include "support/qt_printers.h"
#include "support/recording_frontend.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kestrel::test {
namespace {

class ExportFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(temp_.isValid()); }

    QString PathOf(const QString& name) const { return temp_.path() + u'/' + name; }

    static void WriteFile(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    static QByteArray ReadFile(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    QTemporaryDir temp_;
    RecordingFrontend frontend_;
};

TEST_F(ExportFileTest, AnExistingFileIsReplacedOnlyAfterYesOrWhenForced)
{
    const QString path = PathOf(QStringLiteral("RDN_1.tab"));
    WriteFile(path, "old");

    ExportOutcome outcome = WriteExportFile(1, frontend_, path, QStringLiteral("new"), false);
    EXPECT_EQ(outcome.status, ExportStatus::Declined);
    EXPECT_EQ(ReadFile(path), "old");
    EXPECT_EQ(frontend_.questions,
              QStringList{QStringLiteral("Caution ...: File already exists. do you want to overwrite it ?")});
    EXPECT_TRUE(frontend_.messages.isEmpty());

    frontend_.answers.enqueue(true);
    EXPECT_EQ(WriteExportFile(1, frontend_, path, QStringLiteral("yes"), false).status, ExportStatus::Written);
    EXPECT_EQ(ReadFile(path), "yes");

    EXPECT_EQ(WriteExportFile(1, frontend_, path, QStringLiteral("forced"), true).status, ExportStatus::Written);
    EXPECT_EQ(ReadFile(path), "forced");
    EXPECT_EQ(frontend_.questions.size(), 2);
}

TEST_F(ExportFileTest, TheOverwriteQuestionSpeaksTheInterfaceLanguage)
{
    const QString path = PathOf(QStringLiteral("x.tab"));
    WriteFile(path, "old");
    WriteExportFile(0, frontend_, path, QString(), false);
    WriteExportFile(2, frontend_, path, QString(), false);
    EXPECT_EQ(frontend_.questions,
              (QStringList{QStringLiteral("Pozor ...: Soubor s tímto jménem již existuje. Chcete jej přepsat ?"),
                           QStringLiteral("Vorsicht ...: Eine Datei mit diesem Namen ist bereits vorhanden. "
                                          "Willst du es überschreiben ?")}));
}

TEST_F(ExportFileTest, AFileThatCannotBeWrittenIsReportedNotAnnouncedAsDone)
{
    struct Case {
        const char* name;
        int16_t language;
        const char* start;
    };
    ASSERT_TRUE(QDir().mkpath(PathOf(QStringLiteral("a_folder.tab"))));
    const Case cases[] = {
        {"missing/RDN_1.tab", 1, "Export failed, the file could not be created or written !\r\nFile : "},
        {"missing/RDN_1.tab", 0, "Export se nezdařil, soubor nelze vytvořit ani zapsat !\r\nSoubor : "},
        {"missing/RDN_1.tab", 2, "Export fehlgeschlagen, die Datei konnte nicht erstellt oder geschrieben werden !"},
        {"missing/RDN_1.tab", 3, "Esportazione non riuscita, impossibile creare o scrivere il file !"},
        {"a_folder.tab", 1, "Export failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frontend_.messages.clear();
        const QString path = PathOf(QString::fromUtf8(c.name));
        const ExportOutcome outcome = WriteExportFile(c.language, frontend_, path, QStringLiteral("x"), true);
        EXPECT_EQ(outcome.status, ExportStatus::Failed);
        ASSERT_EQ(frontend_.messages.size(), 1);
        EXPECT_EQ(frontend_.messages[0].icon, MessageIcon::Critical);
        EXPECT_EQ(frontend_.messages[0].text, outcome.message);
        EXPECT_TRUE(outcome.message.startsWith(QString::fromUtf8(c.start))) << outcome.message.toStdString();
        EXPECT_TRUE(outcome.message.contains(QDir::toNativeSeparators(path)));
    }
    EXPECT_FALSE(QFile::exists(PathOf(QStringLiteral("missing"))));
}

TEST_F(ExportFileTest, AnEmptyPathMeansTheDialogWasCancelled)
{
    const ExportOutcome outcome = WriteExportFile(1, frontend_, QString(), QStringLiteral("x"), false);
    EXPECT_EQ(outcome.status, ExportStatus::NoFileChosen);
    EXPECT_TRUE(frontend_.messages.isEmpty());
    EXPECT_TRUE(frontend_.questions.isEmpty());
}

TEST_F(ExportFileTest, ProposedNamesKeepTheFileInsideTheFolder)
{
    ApplicationState state;
    state.ProbeSerial = QByteArray("../1\0", 5);
    EXPECT_EQ(ProposedExportPath(QStringLiteral("/d"), QStringLiteral("RDN_"), state), QStringLiteral("/d/RDN_.._1.tab"));
}

}  // namespace
}  // namespace kestrel::test
