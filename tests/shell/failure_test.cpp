// Every subsystem that keeps a last failure keeps it in one shape, saying
// where it came from, so a front end shows them all the same way.
#include "archive/archive.h"
#include "link/port_directory.h"
#include "link/rs_comm.h"
#include "monitor/mqtt/reading_queue.h"
#include "store/probe_database.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>

using namespace kestrel;

namespace {

TEST(Failure, EachSubsystemSaysWhatFailedAndWhereItCameFrom)
{
    QTemporaryDir dir;
    // A plain file where each of them expects a folder.
    const QString notAFolder = dir.filePath(QStringLiteral("plain"));
    QFile plain(notAFolder);
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    const QString inside = notAFolder + QStringLiteral("/x.sqlite");

    PortDirectory directory;
    directory.setIncludeSystemPorts(false);
    directory.addExplicitPath(dir.filePath(QStringLiteral("no-such-tty")));
    RS_Comm comm(directory);
    EXPECT_NE(comm.CommOpen(1, QStringLiteral("COM1"), QStringLiteral("baud=19200 parity=N data=8 stop=1")), 0);
    EXPECT_EQ(comm.LastCommError.source, FailureSource::Link);
    EXPECT_EQ(comm.LastCommError.number, ENOENT);
    EXPECT_EQ(comm.LastCommError.routine, QStringLiteral("CommOpen (CreateFile)"));

    ProbeDatabase database;
    EXPECT_FALSE(database.Open(dir.filePath(QStringLiteral("SN_NONE.MDB"))));
    EXPECT_EQ(database.LastFailure().source, FailureSource::Store);

    archive::Archive archive;
    EXPECT_FALSE(archive.Open(inside));
    EXPECT_EQ(archive.LastFailure().source, FailureSource::Archive);

    monitor::ReadingQueue queue;
    EXPECT_FALSE(queue.Open(inside));
    EXPECT_EQ(queue.LastFailure().source, FailureSource::Queue);

    for (const Failure& failure : {comm.LastCommError, database.LastFailure(), archive.LastFailure(), queue.LastFailure()}) {
        EXPECT_TRUE(failure.Failed());
        EXPECT_FALSE(failure.Text().isEmpty());
    }
    EXPECT_FALSE(Failure{}.Failed());
}

}  // namespace
