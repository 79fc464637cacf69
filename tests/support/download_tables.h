#pragma once
// The two tables of a probe database as rows, the probe's memory read item by
// item in the rows a download makes of it, and their comparison.

#include "support/link_fixture.h"

#include "protocol/models.h"
#include "store/probe_columns.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>

namespace kestrel::test {

constexpr int kRecordsPerBlock = 16;
constexpr int kSpectraPerBlock = 5;

using Rows = QList<QVariantList>;

struct Tables {
    Rows records;
    Rows spectra;
    QString integrity;
};

inline Rows SelectAll(QSqlDatabase& db, const QString& table)
{
    Rows rows;
    QSqlQuery q(db);
    q.exec(QStringLiteral("SELECT * FROM %1 ORDER BY ID_Z").arg(table));
    while (q.next()) {
        QVariantList row;
        for (int i = 0; i < q.record().count(); ++i)
            row << q.value(i);
        rows << row;
    }
    return rows;
}

inline Tables ReadTables(const QString& path)
{
    Tables tables;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("survives-test"));
        db.setDatabaseName(path);
        if (db.open()) {
            tables.records = SelectAll(db, QStringLiteral("S_zaznam"));
            tables.spectra = SelectAll(db, QStringLiteral("S_spektrum"));
            QSqlQuery q(db);
            q.exec(QStringLiteral("PRAGMA integrity_check"));
            if (q.next())
                tables.integrity = q.value(0).toString();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("survives-test"));
    return tables;
}

// A stored value and the value the probe gave, compared by kind: numbers
// as numbers (SQLite hands back integers and reals), text and bytes as such.
inline bool SameValue(const QVariant& stored, const QVariant& expected)
{
    if (expected.typeId() == QMetaType::QByteArray)
        return stored.toByteArray() == expected.toByteArray();
    if (expected.typeId() == QMetaType::QString)
        return stored.toString() == expected.toString();
    return stored.toDouble() == expected.toDouble();
}

inline void ExpectSameRows(const Rows& stored, const Rows& expected, const char* table)
{
    ASSERT_EQ(stored.size(), expected.size()) << table;
    for (qsizetype r = 0; r < stored.size(); ++r) {
        ASSERT_EQ(stored[r].size(), expected[r].size()) << table << " row " << r + 1;
        for (qsizetype c = 0; c < stored[r].size(); ++c)
            EXPECT_TRUE(SameValue(stored[r][c], expected[r][c]))
                << table << " row " << r + 1 << " column " << c << ": " << stored[r][c].toString().toStdString()
                << " != " << expected[r][c].toString().toStdString();
    }
}

// Every record and spectrum read straight from the probe, one command per
// item or block, in the rows a download would make of them.
inline Tables ReadProbeMemory(LinkFixture& link)
{
    ApplicationState& s = link.state;
    EXPECT_TRUE(link.Send(QStringLiteral("D")));
    const int records = static_cast<int>(s.RecordCount);
    const int spectra = static_cast<int>(s.SpectrumCount);
    Tables memory;
    const bool sd = ModelOf(s).sdBlocks;
    for (int n = 1; n <= records; n += sd ? kRecordsPerBlock : 1) {
        s.BlockNumber = static_cast<float>((n - 1) / kRecordsPerBlock + 1);
        s.RecordNumber = static_cast<float>(n);
        EXPECT_TRUE(link.Send(QStringLiteral("Z"))) << "record " << n;
        for (int slot = 0; slot < (sd ? kRecordsPerBlock : 1) && n + slot <= records; ++slot)
            memory.records << RecordColumnValues(sd ? s.RecordBlock[slot] : s.LastRecord, n + slot);
    }
    for (int n = 1; n <= spectra; n += sd ? kSpectraPerBlock : 1) {
        s.BlockNumber = static_cast<float>((n - 1) / kSpectraPerBlock + 1);
        s.SpectrumNumber = static_cast<float>(n);
        EXPECT_TRUE(link.Send(QStringLiteral("S"))) << "spectrum " << n;
        for (int slot = 0; slot < (sd ? kSpectraPerBlock : 1) && n + slot <= spectra; ++slot)
            memory.spectra << SpectrumColumnValues(sd ? s.SpectrumBlock[slot] : s.LastSpectrum, n + slot);
    }
    return memory;
}

}  // namespace kestrel::test
