#pragma once
// A data directory in a temporary folder with a probe "123" in entry 1 of the
// probe list, and a second, independent connection to look into its files.

#include "shell/application_state.h"
#include "shell/data_directory.h"
#include "support/qt_printers.h"
#include "support/recording_frontend.h"

#include <QDateTime>
#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QVariantList>
#include <gtest/gtest.h>

namespace kestrel::test {

// A plain connection of the test's own, closed and removed when it goes.
class RawDatabase {
public:
    explicit RawDatabase(const QString& path)
        : name_(QStringLiteral("raw-test-%1").arg(++counter_))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
        db.setDatabaseName(path);
        db.open();
    }
    ~RawDatabase()
    {
        QSqlDatabase::database(name_, false).close();
        QSqlDatabase::removeDatabase(name_);
    }

    // Runs a statement with bound values; the rows it gives, or one row with
    // the error text under "error" when it fails.
    QList<QVariantList> Run(const QString& sql, const QVariantList& values = {}) const
    {
        QSqlQuery query(QSqlDatabase::database(name_, false));
        QList<QVariantList> rows;
        bool ok = query.prepare(sql);
        for (const QVariant& value : values)
            query.addBindValue(value);
        ok = ok && query.exec();
        if (!ok)
            return {{QStringLiteral("error"), query.lastError().text()}};
        while (query.next()) {
            QVariantList row;
            for (int i = 0; i < query.record().count(); ++i)
                row << query.value(i);
            rows << row;
        }
        return rows;
    }
    QVariant Value(const QString& sql, const QVariantList& values = {}) const
    {
        const QList<QVariantList> rows = Run(sql, values);
        return rows.isEmpty() || rows[0].isEmpty() ? QVariant() : rows[0].last();
    }

private:
    static inline int counter_ = 0;
    QString name_;
};

class ProbeDbFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temp_.isValid());
        ASSERT_TRUE(QDir().mkpath(data_.DatabaseDirectory()));
        state_.ProbeList[1] = QStringLiteral("123");
    }

    QString DatabasePath() const { return data_.DatabaseDirectory() + QStringLiteral("/SN_123.MDB"); }

    QTemporaryDir temp_;
    DataDirectory data_{temp_.path()};
    ApplicationState state_;
    RecordingFrontend frontend_;
};

// A wall-clock time in probe seconds.
inline double ProbeSeconds(int year, int month, int day, int hour, int minute, int second)
{
    const QDateTime epoch(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC);
    return double(epoch.secsTo(QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::UTC)));
}

}  // namespace kestrel::test
