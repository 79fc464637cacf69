// The on-disk queue of messages waiting for the broker.
#include "support/qt_printers.h"

#include "support/damage_file.h"
#include "support/former_mqtt_queue.h"

#include "archive/archive.h"
#include "monitor/mqtt/reading_queue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kestrel::monitor;
using kestrel::test::AddFormerQueue;
using kestrel::test::DamagePages;
using kestrel::test::HasQueueTable;

namespace {

// Collects just the ids, in the order After returned them, so whole sequences can be compared.
QVector<qint64> Ids(const QVector<ReadingQueue::Message>& messages)
{
    QVector<qint64> ids;
    for (const ReadingQueue::Message& m : messages)
        ids.append(m.id);
    return ids;
}

TEST(ReadingQueue, KeepsEachProbesOrderAndNeverReusesAnId)
{
    QTemporaryDir dir;
    // The ARCHIVE subdirectory does not exist in the fresh temporary directory, so a passing Open
    // shows that the queue creates the missing folder.
    const QString path = dir.filePath(QStringLiteral("ARCHIVE/mqtt-queue.sqlite"));
    ReadingQueue queue;
    ASSERT_TRUE(queue.Open(path)) << queue.LastFailure().Text().toStdString();
    const QDateTime now = QDateTime::currentDateTime();
    // Ids come from one sequence shared by all probes: b1 falls between a1 and a2, so one probe's
    // ids need not be consecutive.
    const qint64 a1 = queue.Add(QStringLiteral("A"), now, QStringLiteral("t/A"), "1");
    const qint64 b1 = queue.Add(QStringLiteral("B"), now, QStringLiteral("t/B"), "x");
    const qint64 a2 = queue.Add(QStringLiteral("A"), now, QStringLiteral("t/A"), "2");
    // After(serial, id, limit) yields only that probe's messages with an id above the given one,
    // oldest first; starting from 0 returns all of them.
    EXPECT_EQ(Ids(queue.After(QStringLiteral("A"), 0, 10)), (QVector<qint64>{a1, a2}));
    EXPECT_EQ(Ids(queue.After(QStringLiteral("A"), a1, 10)), (QVector<qint64>{a2}));
    EXPECT_EQ(queue.After(QStringLiteral("B"), 0, 10).first().payload, QByteArray("x"));

    // Emptied, the queue still hands out later ids, so "after the last one
    // sent" never skips a new message.
    ASSERT_TRUE(queue.Remove({a1, b1, a2}));
    // a3 must exceed a2 even though every row was deleted, so new ids do not come from the largest
    // id still stored.
    const qint64 a3 = queue.Add(QStringLiteral("A"), now, QStringLiteral("t/A"), "3");
    EXPECT_GT(a3, a2);
    EXPECT_EQ(Ids(queue.After(QStringLiteral("A"), a2, 10)), (QVector<qint64>{a3}));
}

TEST(ReadingQueue, SurvivesReopeningInAFileWithOtherTables)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("mqtt-queue.sqlite"));
    {
        // A separate named connection first writes an unrelated table, so the queue has to add its
        // own table to a file that already has a schema.
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
        other.setDatabaseName(path);
        ASSERT_TRUE(other.open());
        QSqlQuery(other).exec(QStringLiteral("CREATE TABLE records (t INTEGER)"));
        other.close();
    }
    // The connection name is removed only after the scope has destroyed its QSqlDatabase handle,
    // the order Qt requires.
    QSqlDatabase::removeDatabase(QStringLiteral("other"));
    {
        ReadingQueue queue;
        ASSERT_TRUE(queue.Open(path));
        // One message is two days old and one is current, so a cutoff one day back separates them.
        queue.Add(QStringLiteral("A"), QDateTime::currentDateTime().addDays(-2), QStringLiteral("t"), "old");
        queue.Add(QStringLiteral("A"), QDateTime::currentDateTime(), QStringLiteral("t"), "new");
    }
    ReadingQueue reopened;
    ASSERT_TRUE(reopened.Open(path));
    EXPECT_EQ(reopened.Count(QStringLiteral("A")), 2);
    // DropBefore returns how many messages were older than the cutoff, here only the two-day-old
    // one, and the newer one stays first in order.
    EXPECT_EQ(reopened.DropBefore(QStringLiteral("A"), QDateTime::currentDateTime().addDays(-1)), 1);
    EXPECT_EQ(reopened.After(QStringLiteral("A"), 0, 10).first().payload, QByteArray("new"));
}

// An archive file as earlier versions left it, holding messages the broker
// had not acknowledged (ids 3, 5 and 8: the others went out).
QString ArchiveWithQueuedMessages(const QTemporaryDir& dir)
{
    // Opening an Archive first gives the file the archive's own schema, so the former queue table
    // sits beside real archive tables.
    const QString path = dir.filePath(QStringLiteral("ARCHIVE/archive.sqlite"));
    {
        kestrel::archive::Archive archive;
        // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions that
        // return void.
        EXPECT_TRUE(archive.Open(path)) << archive.LastFailure().Text().toStdString();
    }
    // Each row is id, probe serial, time value, topic and payload; the gaps between ids let the
    // move be seen to keep them.
    const QString error = AddFormerQueue(path, {{3, QStringLiteral("A"), 1000, QStringLiteral("t/A"), "a3"},
                                                {5, QStringLiteral("B"), 2000, QStringLiteral("t/B"), "b5"},
                                                {8, QStringLiteral("A"), 3000, QStringLiteral("t/A"), "a8"}});
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    return path;
}

// Formats each of a probe's first ten messages as "id:payload", so ids and contents are checked
// together.
QStringList IdsAndPayloads(ReadingQueue& queue, const QString& serial)
{
    QStringList messages;
    for (const ReadingQueue::Message& m : queue.After(serial, 0, 10))
        messages << QStringLiteral("%1:%2").arg(m.id).arg(QString::fromLatin1(m.payload));
    return messages;
}

TEST(ReadingQueue, MovesWhatTheArchiveFileStillQueuedIntoItsOwnFileOnce)
{
    QTemporaryDir dir;
    const QString archivePath = ArchiveWithQueuedMessages(dir);
    // QueuePathBeside places the queue file in the archive's folder under the fixed name checked
    // below.
    const QString queuePath = QueuePathBeside(archivePath);
    EXPECT_EQ(queuePath, dir.filePath(QStringLiteral("ARCHIVE/mqtt-queue.sqlite")));
    {
        ReadingQueue queue;
        ASSERT_TRUE(queue.Open(queuePath, archivePath)) << queue.LastFailure().Text().toStdString();
        // The moved messages keep their old ids and stay grouped by probe.
        EXPECT_EQ(IdsAndPayloads(queue, QStringLiteral("A")), (QStringList{QStringLiteral("3:a3"), QStringLiteral("8:a8")}));
        EXPECT_EQ(IdsAndPayloads(queue, QStringLiteral("B")), QStringList{QStringLiteral("5:b5")});
        // A new message gets an id above 8, the largest moved id, so asking for messages after the
        // last sent id does not skip it.
        EXPECT_GT(queue.Add(QStringLiteral("A"), QDateTime::currentDateTime(), QStringLiteral("t/A"), "new"), 8);
    }
    // The move drops the former table from the archive file, yet the file still opens as an
    // archive.
    EXPECT_FALSE(HasQueueTable(archivePath));
    kestrel::archive::Archive archive;  // still an archive this program opens
    EXPECT_TRUE(archive.Open(archivePath)) << archive.LastFailure().Text().toStdString();

    ReadingQueue reopened;
    ASSERT_TRUE(reopened.Open(queuePath, archivePath));
    // Three for A (two moved plus the new one) and one for B: opening again with the same archive
    // path imports nothing a second time.
    EXPECT_EQ(reopened.Count(QStringLiteral("A")), 3);
    EXPECT_EQ(reopened.Count(QStringLiteral("B")), 1);
}

// Each file commits through its own log: a crash between the two commits
// leaves the messages here and the old table there. The next opening adds
// none of them twice and still drops the old table.
TEST(ReadingQueue, AMoveCutInTwoByACrashAddsNothingTwice)
{
    QTemporaryDir dir;
    const QString archivePath = ArchiveWithQueuedMessages(dir);
    const QString queuePath = QueuePathBeside(archivePath);
    {
        ReadingQueue queue;
        // Opening once without the archive path creates the queue file with an empty table, so the
        // raw copy below has somewhere to insert.
        ASSERT_TRUE(queue.Open(queuePath));
    }
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("crash"));
        db.setDatabaseName(queuePath);
        ASSERT_TRUE(db.open());
        QSqlQuery query(db);
        // Attaching the archive and copying its rows reproduces the state after the queue file
        // committed but before the archive dropped its table.
        query.prepare(QStringLiteral("ATTACH DATABASE ? AS former"));
        query.addBindValue(archivePath);
        ASSERT_TRUE(query.exec());
        ASSERT_TRUE(query.exec(QStringLiteral("INSERT INTO mqtt_queue SELECT * FROM former.mqtt_queue")));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("crash"));
    // The crash precondition: the rows now exist in both files.
    ASSERT_TRUE(HasQueueTable(archivePath));

    ReadingQueue queue;
    ASSERT_TRUE(queue.Open(queuePath, archivePath)) << queue.LastFailure().Text().toStdString();
    // Ids 3 and 8 appear once each, so the second opening sees the rows it already holds and does
    // not insert them again.
    EXPECT_EQ(IdsAndPayloads(queue, QStringLiteral("A")), (QStringList{QStringLiteral("3:a3"), QStringLiteral("8:a8")}));
    EXPECT_EQ(queue.Count(QStringLiteral("B")), 1);
    EXPECT_FALSE(HasQueueTable(archivePath));
}

// 200 readings of probe A, one taken a minute, of which the broker
// acknowledged the first 20; the file is closed (its log written back).
QDateTime FillQueue(const QString& path, QVector<qint64>* ids)
{
    // A fixed UTC start makes every reading's time, and so the returned delivery time,
    // predictable.
    const QDateTime start = QDateTime::fromSecsSinceEpoch(1'780'000'000, Qt::UTC);
    ReadingQueue queue;
    EXPECT_TRUE(queue.Open(path)) << queue.LastFailure().Text().toStdString();
    for (int i = 0; i < 200; ++i)
        ids->append(queue.Add(QStringLiteral("A"), start.addSecs(60 * i), QStringLiteral("t/A"), QByteArray(400, char('a' + i % 26))));
    // Removing the first 20 ids stands for the broker's acknowledgement; 180 messages stay queued.
    EXPECT_TRUE(queue.Remove(ids->mid(0, 20)));
    // This is the time of reading 19, the last one removed, which the rebuild later reports as
    // deliveredUpTo.
    return start.addSecs(60 * 19);
}

// A file damaged in the middle of its messages: the queue saves what can be
// read from either end, sets the file aside under a name with the time, and
// goes on in a new file whose ids follow every id handed out before.
TEST(ReadingQueue, ADamagedFileIsSetAsideWithWhatCouldBeSaved)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("mqtt-queue.sqlite"));
    QVector<qint64> ids;
    const QDateTime delivered = FillQueue(path, &ids);
    // The test expects rows on both sides of pages 12 to 14 to stay readable.
    DamagePages(path, 12, 14);

    ReadingQueue queue;
    ASSERT_TRUE(queue.Open(path)) << queue.LastFailure().Text().toStdString();
    // TakeRebuild reports a probe's rebuild only once; the second call below returns nothing.
    const std::optional<ReadingQueue::Rebuild> rebuild = queue.TakeRebuild(QStringLiteral("A"));
    ASSERT_TRUE(rebuild.has_value());
    EXPECT_TRUE(rebuild->byThisQueue);
    EXPECT_TRUE(QFileInfo(rebuild->asidePath).fileName().startsWith(QStringLiteral("mqtt-queue.damaged-")))
        << rebuild->asidePath.toStdString();
    EXPECT_TRUE(QFileInfo::exists(rebuild->asidePath));
    // The rebuilt queue still knows the time up to which the broker had acknowledged, although the
    // removed rows are gone.
    EXPECT_EQ(rebuild->deliveredUpTo, delivered);
    EXPECT_FALSE(queue.TakeRebuild(QStringLiteral("A")).has_value()) << "said once";

    const qint64 kept = queue.Count(QStringLiteral("A"));
    EXPECT_EQ(kept, rebuild->saved);
    // More than 100 of the 180 undelivered messages must survive, which needs rows from both sides
    // of the damage; fewer than 180 survive because the damaged pages are lost.
    EXPECT_GT(kept, 100) << "both ends of the table are read";
    EXPECT_LT(kept, 180) << "the damaged pages cannot be read";
    const QVector<ReadingQueue::Message> first = queue.After(QStringLiteral("A"), 0, 1);
    ASSERT_EQ(first.size(), 1);
    // The first survivor is ids[20], the oldest undelivered message, carrying the payload of index
    // 20.
    EXPECT_EQ(first.first().id, ids[20]);
    EXPECT_EQ(first.first().payload, QByteArray(400, char('a' + 20 % 26)));
    // The new file continues the id sequence past every id of the damaged file, including the last
    // one handed out.
    EXPECT_GT(queue.Add(QStringLiteral("A"), delivered, QStringLiteral("t/A"), "new"), ids.last());
}

// Another queue of the file finds the damage: this one follows it into the
// new file without setting anything aside itself.
TEST(ReadingQueue, EveryQueueOfADamagedFileFollowsItsRebuild)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("mqtt-queue.sqlite"));
    QVector<qint64> ids;
    FillQueue(path, &ids);
    // This queue opens the file before the damage, so it still holds the old file while another
    // queue rebuilds it.
    ReadingQueue other;
    ASSERT_TRUE(other.Open(path));
    DamagePages(path, 12, 14);

    ReadingQueue finder;
    ASSERT_TRUE(finder.Open(path));
    // finder is the queue that meets the damage and performs the rebuild.
    ASSERT_TRUE(finder.TakeRebuild(QStringLiteral("A")).has_value());
    // A write through other must land in the new file with an id past the old ones, which shows
    // that other followed the rebuild.
    const qint64 id = other.Add(QStringLiteral("B"), QDateTime::currentDateTimeUtc(), QStringLiteral("t/B"), "b");
    EXPECT_GT(id, ids.last());
    EXPECT_EQ(finder.Count(QStringLiteral("B")), 1) << "written to the new file";
    const std::optional<ReadingQueue::Rebuild> followed = other.TakeRebuild(QStringLiteral("A"));
    ASSERT_TRUE(followed.has_value());
    // byThisQueue is false for a queue that only followed another queue's rebuild.
    EXPECT_FALSE(followed->byThisQueue);
    // Only one damaged copy exists, so following the rebuild did not set the file aside a second
    // time.
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("mqtt-queue.damaged-*.sqlite")}).size(), 1);
    // CountInFile reads the file at the original path, which is now the new file holding at least
    // B's message.
    EXPECT_GE(ReadingQueue::CountInFile(path), 1);
}

TEST(ReadingQueue, RefusesAFileOfANewerSchema)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("mqtt-queue.sqlite"));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("newer"));
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        // A user_version one above kQueueSchemaVersion marks the file as written by a later
        // schema.
        QSqlQuery(db).exec(QStringLiteral("PRAGMA user_version = %1").arg(kQueueSchemaVersion + 1));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("newer"));
    ReadingQueue queue;
    EXPECT_FALSE(queue.Open(path));
    // Open refuses such a file, and its failure text mentions the newer version.
    EXPECT_TRUE(queue.LastFailure().Text().contains(QStringLiteral("newer version"))) << queue.LastFailure().Text().toStdString();
}

}  // namespace
