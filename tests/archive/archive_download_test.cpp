// Downloads from the simulated probe also fill the lasting archive: the
// union of every download, untouched by the working copy's deletions, and
// never a reason for the working copy's download to fail.
#include "support/link_fixture.h"
#include "support/qt_printers.h"

#include "acquisition/download.h"
#include "acquisition/panel_actions.h"
#include "archive/archive.h"
#include "shell/data_directory.h"
#include "shell/text_helpers.h"
#include "store/database_path.h"
#include "store/probe_database.h"
#include "store/probe_store.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

using namespace kestrel;
using namespace kestrel::test;

namespace {

class ArchiveDownload : public ::testing::Test {
protected:
    void Start(int records, int spectra)
    {
        link = std::make_unique<LinkFixture>(Preset(QStringLiteral("meltika-sd"),
            {QStringLiteral("--records"), QString::number(records), QStringLiteral("--spectra"), QString::number(spectra)}));
        ASSERT_TRUE(link->sim.started());
        ASSERT_TRUE(link->Detect());
        ASSERT_TRUE(link->Send(QStringLiteral("V")));
        link->state.ProbeList[1] = Serial();
        data = std::make_unique<DataDirectory>(dir.path());
        ASSERT_TRUE(data->EnsureWorkingDirectories().isEmpty());
    }
    QString Serial() const { return QString::fromLatin1(TrimTrailingNuls(link->state.ProbeSerial)); }
    // As the desktop program and the command line download: the working copy
    // is deleted first, then both phases are read.
    DownloadOutcome DownloadIntoWorkingCopy()
    {
        EXPECT_TRUE(DeleteCurrentProbeDatabase(link->state, *data));
        link->frontend.dialogAnswers << 1 << 1;
        ProbeStore store(link->state, link->frontend, *data);
        Downloader downloader(link->link, store, {});
        return downloader.DownloadProbeMemory();
    }
    QVector<archive::ArchivedRecord> Archived(archive::AddCounts* spectra = nullptr)
    {
        archive::Archive archive;
        EXPECT_TRUE(archive.Open(archive::ArchivePath(*data))) << archive.LastFailure().Text().toStdString();
        if (spectra) {
            spectra->added = 0;
            archive.ForEachSpectrum(Serial(), {}, [spectra](const archive::ArchivedSpectrum&) {
                ++spectra->added;
                return true;
            });
        }
        return archive.Records(Serial(), {});
    }

    QTemporaryDir dir;
    std::unique_ptr<DataDirectory> data;
    std::unique_ptr<LinkFixture> link;
};

TEST_F(ArchiveDownload, MemoryThatGrewIsArchivedAsTheUnionWithoutDuplicates)
{
    ASSERT_NO_FATAL_FAILURE(Start(40, 6));
    const DownloadOutcome first = DownloadIntoWorkingCopy();
    ASSERT_TRUE(first.completed());
    EXPECT_EQ(first.recordsArchived, 40);
    EXPECT_EQ(first.spectraArchived, 6);
    const QVector<archive::ArchivedRecord> before = Archived();

    // The probe measures on; the working copy is deleted as on a lost probe.
    QString reply;
    ASSERT_TRUE(link->sim.control(QStringLiteral("measure 25 3"), &reply)) << reply.toStdString();
    ASSERT_TRUE(DeleteCurrentProbeDatabase(link->state, *data));
    EXPECT_EQ(Archived().size(), 40);

    const DownloadOutcome second = DownloadIntoWorkingCopy();
    ASSERT_TRUE(second.completed());
    EXPECT_EQ(second.recordsStored, 65);  // the working copy: the probe's memory, nothing else
    EXPECT_EQ(second.recordsArchived, 25);
    EXPECT_EQ(second.spectraArchived, 3);

    archive::AddCounts spectra;
    const QVector<archive::ArchivedRecord> after = Archived(&spectra);
    ASSERT_EQ(after.size(), 65);
    EXPECT_EQ(spectra.added, 9);
    QSet<qint64> times;
    for (const archive::ArchivedRecord& r : after)
        times.insert(r.time.toSecsSinceEpoch());
    EXPECT_EQ(times.size(), 65);
    for (int i = 0; i < before.size(); ++i) {
        EXPECT_EQ(after[i].time, before[i].time);
        EXPECT_EQ(after[i].rnA, before[i].rnA);
        EXPECT_EQ(after[i].pulses, before[i].pulses);
    }
    EXPECT_GT(after.last().time, before.last().time);

    archive::Archive archive;
    ASSERT_TRUE(archive.Open(archive::ArchivePath(*data)));
    const QVector<archive::ArchivedProbe> probes = archive.Probes();
    ASSERT_EQ(probes.size(), 1);
    EXPECT_EQ(probes[0].identity.serial, Serial());
    EXPECT_EQ(probes[0].identity.deviceCode, link->state.DeviceCode.trimmed());
    EXPECT_FALSE(probes[0].identity.firmware.isEmpty());
}

// The working copy's download goes on without the archive, but it is no
// complete download, and the user is told so in a message, not only on the
// status line.
TEST_F(ArchiveDownload, UnwritableArchiveFailsTheDownloadAndLeavesTheWorkingCopyWhole)
{
    ASSERT_NO_FATAL_FAILURE(Start(20, 4));
    QFile blocker(data->ArchiveDirectory());  // a file where the folder should be
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    const DownloadOutcome outcome = DownloadIntoWorkingCopy();
    EXPECT_FALSE(outcome.completed());
    EXPECT_EQ(outcome.recordsStored, 20);
    EXPECT_EQ(outcome.spectraStored, 4);
    EXPECT_TRUE(outcome.archiveFailed);
    EXPECT_FALSE(outcome.storeFailed);
    EXPECT_EQ(link->frontend.linkStatusLines.filter(QStringLiteral("without the archive")).size(), 1)
        << link->frontend.linkStatusLines.join(u'\n').toStdString();
    ASSERT_FALSE(link->frontend.messages.isEmpty());
    EXPECT_TRUE(link->frontend.messages.last().text.startsWith(
        QStringLiteral("The downloaded data were not written to the archive: ")));
    EXPECT_EQ(link->frontend.messages.last().icon, MessageIcon::Critical);
    ProbeDatabase copy;
    ASSERT_TRUE(copy.Open(CurrentProbeDatabasePath(link->state, *data)));
    QSqlQuery count = copy.NewQuery();
    ASSERT_TRUE(count.exec(QStringLiteral("SELECT COUNT(*) FROM S_zaznam")) && count.next());
    EXPECT_EQ(count.value(0).toInt(), 20);
}

// Before the working copy is replaced, what it holds that the archive lacks
// goes into the archive; when that cannot be done, the copy stays and no
// download may follow.
TEST_F(ArchiveDownload, TheWorkingCopyIsArchivedBeforeItIsReplaced)
{
    ASSERT_NO_FATAL_FAILURE(Start(20, 4));
    QFile blocker(data->ArchiveDirectory());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ASSERT_TRUE(DownloadIntoWorkingCopy().archiveFailed);
    const QString copy = CurrentProbeDatabasePath(link->state, *data);
    ASSERT_TRUE(QFile::exists(copy));

    link->frontend.messages.clear();
    EXPECT_FALSE(PrepareReadingOfRecords(link->state, link->frontend, *data));
    EXPECT_TRUE(QFile::exists(copy));
    EXPECT_FALSE(link->state.LinkBusy);
    ASSERT_EQ(link->frontend.messages.size(), 1);
    EXPECT_TRUE(link->frontend.messages.first().text.startsWith(QStringLiteral("The working copy ")))
        << link->frontend.messages.first().text.toStdString();
    EXPECT_EQ(link->frontend.messages.first().icon, MessageIcon::Critical);

    ASSERT_TRUE(QFile::remove(data->ArchiveDirectory()));
    EXPECT_TRUE(PrepareReadingOfRecords(link->state, link->frontend, *data));
    EXPECT_FALSE(QFile::exists(copy));
    archive::AddCounts spectra;
    EXPECT_EQ(Archived(&spectra).size(), 20);
    EXPECT_EQ(spectra.added, 4);
}

// No write lock is held while the user is asked: another program can write
// to the archive while the spectra question is open.
TEST_F(ArchiveDownload, AnotherConnectionCanWriteWhileTheDownloadAsks)
{
    ASSERT_NO_FATAL_FAILURE(Start(40, 4));
    std::optional<bool> couldWrite;
    link->frontend.onDialog = [&](const QString& caption) {
        if (!caption.startsWith(QStringLiteral("Spectra")))
            return;
        {
            QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other-writer"));
            other.setDatabaseName(archive::ArchivePath(*data));
            other.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
            QSqlQuery q(other);
            couldWrite = other.open() && q.exec(QStringLiteral("BEGIN IMMEDIATE"));
            q.exec(QStringLiteral("ROLLBACK"));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("other-writer"));
    };
    const DownloadOutcome outcome = DownloadIntoWorkingCopy();
    EXPECT_TRUE(outcome.completed());
    ASSERT_TRUE(couldWrite.has_value());
    EXPECT_TRUE(*couldWrite);
}

// The monitor's download: the archive alone, no question, no working copy.
TEST_F(ArchiveDownload, ArchiveOnlyDownloadAsksNothingAndLeavesNoWorkingCopy)
{
    ASSERT_NO_FATAL_FAILURE(Start(33, 7));
    archive::Archive archive;
    ASSERT_TRUE(archive.Open(archive::ArchivePath(*data)));
    const DownloadOutcome first = Downloader(link->link, archive).DownloadProbeMemory();
    EXPECT_TRUE(first.completed());
    EXPECT_EQ(first.recordsStored, 33);
    EXPECT_EQ(first.spectraStored, 7);
    EXPECT_TRUE(link->frontend.dialogs.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(CurrentProbeDatabasePath(link->state, *data)));
    EXPECT_EQ(archive.Records(Serial(), {}).size(), 33);

    ASSERT_TRUE(link->sim.control(QStringLiteral("measure 2")));
    const DownloadOutcome second = Downloader(link->link, archive).DownloadProbeMemory();
    EXPECT_TRUE(second.completed());
    EXPECT_EQ(second.recordsArchived, 2);
    EXPECT_EQ(archive.Records(Serial(), {}).size(), 35);
}

// The monitor's download of a probe swapped behind the open port archives
// nothing of the phase in which another probe began to answer.
TEST_F(ArchiveDownload, ArchiveOnlyDownloadKeepsTheChangedPhaseOutOfTheArchive)
{
    ASSERT_NO_FATAL_FAILURE(Start(33, 7));
    link->frontend.onProgress = [this](int shown) {
        if (shown == 3) {
            EXPECT_TRUE(link->sim.control(QStringLiteral("swap SWAPPED002")));
        }
    };
    archive::Archive archive;
    ASSERT_TRUE(archive.Open(archive::ArchivePath(*data)));
    const DownloadOutcome outcome = Downloader(link->link, archive).DownloadProbeMemory();
    EXPECT_TRUE(outcome.probeChanged);
    EXPECT_FALSE(outcome.completed());
    EXPECT_EQ(outcome.recordsStored, 0);
    EXPECT_EQ(outcome.spectraStored, 0);
    EXPECT_TRUE(archive.Records(link->state.ProbeList[1], {}).isEmpty());
    EXPECT_FALSE(archive.HasProbe(QStringLiteral("SWAPPED002")));
}

}  // namespace
