#include "single_instance.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QStandardPaths>

#include <cstdio>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace kestrel::gui {

namespace {

// The session's runtime folder when it has one that belongs to this user.
// Qt's stand-in for a missing one lies below TMPDIR, which another account
// could have filled first, so that stand-in is not taken.
QString UsersRuntimeFolder()
{
#ifdef Q_OS_UNIX
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QFileInfo info(runtime);
    if (runtime.isEmpty() || !info.isDir() || info.ownerId() != ::geteuid())
        return {};
    const QString location = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (QDir::cleanPath(location) == QDir::cleanPath(runtime))
        return location;
#endif
    return {};
}

// A folder only this user can write, the same whatever TMPDIR and USER say:
// the runtime folder, else the per-user data folder.
QString LockFolder()
{
    const QString runtime = UsersRuntimeFolder();
    if (!runtime.isEmpty())
        return runtime;
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(data);
    return data;
}

// On a platform without a screen nobody could press the box's button.
bool CanShowMessageBoxes()
{
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

}  // namespace

SingleInstance::SingleInstance()
    : path_(QDir(LockFolder()).filePath(QStringLiteral("kestrelgauge.lock"))), lock_(path_)
{
    // A copy may rightly run for weeks: only a lock whose process is gone is
    // stale, never one that is merely old.
    lock_.setStaleLockTime(0);
}

SingleInstance::Outcome SingleInstance::Acquire()
{
    if (lock_.tryLock(0))
        return Outcome::Acquired;
    return lock_.error() == QLockFile::LockFailedError ? Outcome::HeldByAnotherCopy : Outcome::NoLockPossible;
}

void ReportAlreadyRunning()
{
    const QString text = QFileInfo(QCoreApplication::applicationFilePath()).fileName() + QStringLiteral(" already running!");
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    if (CanShowMessageBoxes())
        QMessageBox::critical(nullptr, QStringLiteral("kestrelGAUGE"), text);
}

void ReportNoLock(const QString& path)
{
    std::fprintf(stderr, "kestrelgauge: cannot create %s; a second copy started now would not be noticed\n",
                 QDir::toNativeSeparators(path).toLocal8Bit().constData());
}

}  // namespace kestrel::gui
