#pragma once
// Damages an SQLite file the way a failing card or a power cut does: whole
// pages overwritten with garbage.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

namespace kestrel::test {

constexpr int kSqlitePageSize = 4096;

// Overwrites pages first..last (1-based) of the file.
inline void DamagePages(const QString& path, int first, int last)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_GE(file.size(), qint64(last) * kSqlitePageSize) << "the file is smaller than the pages to damage";
    for (int page = first; page <= last; ++page) {
        file.seek(qint64(page - 1) * kSqlitePageSize);
        file.write(QByteArray(kSqlitePageSize, '\xA5'));
    }
}

// Three pages in the middle of the file.
inline void DamageMiddle(const QString& path)
{
    const int pages = int(QFile(path).size() / kSqlitePageSize);
    DamagePages(path, pages / 2 - 1, pages / 2 + 1);
}

}  // namespace kestrel::test
