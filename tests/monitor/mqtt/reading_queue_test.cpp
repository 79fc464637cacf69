// The on-disk queue of messages waiting for the broker.
#include "support/qt_printers.h"

#include "monitor/mqtt/reading_queue.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kestrel::monitor;

namespace {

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
    const QString path = dir.filePath(QStringLiteral("ARCHIVE/archive.sqlite"));
    ReadingQueue queue;
    ASSERT_TRUE(queue.Open(path)) << queue.ErrorText().toStdString();
    const QDateTime now = QDateTime::currentDateTime();
    const qint64 a1 = queue.Add(QStringLiteral("A"), now, QStringLiteral("t/A"), "1");
    const qint64 b1 = queue.Add(QStringLiteral("B"), now, QStringLiteral("t/B"), "x");
    const qint64 a2 = queue.Add(QStringLiteral("A"), now, QStringLiteral("t/A"), "2");
    EXPECT_EQ(Ids(queue.After(QStringLiteral("A"), 0, 10)), (QVector<qint64>{a1, a2}));
    EXPECT_EQ(Ids(queue.After(QStringLiteral("A"), a1, 10)), (QVector<qint64>{a2}));
    EXPECT_EQ(queue.After(QStringLiteral("B"), 0, 10).first().payload, QByteArray("x"));

    // Emptied, the queue still hands out later ids, so "after the last one
    // sent" never skips a new message.
    ASSERT_TRUE(queue.Remove({a1, b1, a2}));
    const qint64 a3 = queue.Add(QStringLiteral("A"), now, QStringLiteral("t/A"), "3");
    EXPECT_GT(a3, a2);
    EXPECT_EQ(Ids(queue.After(QStringLiteral("A"), a2, 10)), (QVector<qint64>{a3}));
}

TEST(ReadingQueue, SharesTheArchiveFileAndSurvivesReopening)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("archive.sqlite"));
    {
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
        other.setDatabaseName(path);
        ASSERT_TRUE(other.open());
        QSqlQuery(other).exec(QStringLiteral("CREATE TABLE records (t INTEGER)"));
        other.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("other"));
    {
        ReadingQueue queue;
        ASSERT_TRUE(queue.Open(path));
        queue.Add(QStringLiteral("A"), QDateTime::currentDateTime().addDays(-2), QStringLiteral("t"), "old");
        queue.Add(QStringLiteral("A"), QDateTime::currentDateTime(), QStringLiteral("t"), "new");
    }
    ReadingQueue reopened;
    ASSERT_TRUE(reopened.Open(path));
    EXPECT_EQ(reopened.Count(QStringLiteral("A")), 2);
    EXPECT_EQ(reopened.DropBefore(QStringLiteral("A"), QDateTime::currentDateTime().addDays(-1)), 1);
    EXPECT_EQ(reopened.After(QStringLiteral("A"), 0, 10).first().payload, QByteArray("new"));
}

}  // namespace
