#include "terminal_link.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrel::sim {

namespace {

// True when nothing is at path, or only a symbolic link.
bool FreeForLink(const QByteArray& path)
{
    struct stat info {};
    if (::lstat(path.constData(), &info) != 0)
        return errno == ENOENT;
    return S_ISLNK(info.st_mode);
}

QString SystemError(const QString& what)
{
    return QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(errno)));
}

}  // namespace

TerminalLink::TerminalLink(const QString& path, bool needed)
{
    if (!path.isEmpty()) {
        path_ = path;
    } else if (needed) {
        privateDir_ = std::make_unique<QTemporaryDir>();
        if (privateDir_->isValid())
            path_ = privateDir_->filePath(QStringLiteral("probe"));
    }
}

bool TerminalLink::pointTo(const QString& target, QString* error)
{
    const QByteArray path = path_.toLocal8Bit();
    const QByteArray fresh = path + ".new";
    if (!FreeForLink(path) || !FreeForLink(fresh)) {
        *error = QStringLiteral("%1 exists and is not a symbolic link").arg(path_);
        return false;
    }
    ::unlink(fresh.constData());
    if (::symlink(target.toLocal8Bit().constData(), fresh.constData()) != 0) {
        *error = SystemError(QStringLiteral("cannot create the link %1").arg(QString::fromLocal8Bit(fresh)));
        return false;
    }
    if (::rename(fresh.constData(), path.constData()) != 0) {
        *error = SystemError(QStringLiteral("cannot move the link to %1").arg(path_));
        ::unlink(fresh.constData());
        return false;
    }
    return true;
}

void TerminalLink::remove()
{
    const QByteArray path = path_.toLocal8Bit();
    struct stat info {};
    if (active() && ::lstat(path.constData(), &info) == 0 && S_ISLNK(info.st_mode))
        ::unlink(path.constData());
}

}  // namespace kestrel::sim
