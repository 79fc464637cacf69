#pragma once
// What every fuzz target shares: an invariant check that stops the run with
// a message (the fuzzer keeps the input, the replay fails its test), and a
// scratch folder for the readers that only take a file.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition)                                                                \
    do {                                                                                     \
        if (!(condition)) {                                                                  \
            std::fprintf(stderr, "%s:%d: invariant broken: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                    \
        }                                                                                    \
    } while (0)

namespace kestrel::fuzz {

// A folder in memory where there is one: the readers are fast, the disk is
// not, and a fuzzer writes a file for every input. One folder per process,
// removed at exit.
inline QString ScratchRoot()
{
    const QString memory = QStringLiteral("/dev/shm");
    return QFileInfo(memory).isDir() && QFileInfo(memory).isWritable() ? memory : QDir::tempPath();
}

inline QString ScratchPath(const QString& name)
{
    static QTemporaryDir dir(ScratchRoot() + QStringLiteral("/kestrel-fuzz-XXXXXX"));
    FUZZ_CHECK(dir.isValid());
    return dir.filePath(name);
}

inline void WriteScratchFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    FUZZ_CHECK(file.write(bytes) == bytes.size());
}

}  // namespace kestrel::fuzz
