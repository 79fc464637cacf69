#include "monitor/port_watcher.h"

#include <QDir>
#include <QFileInfo>

namespace kestrel::monitor {

PortWatcher::PortWatcher(QStringList patterns, QObject* parent) : QObject(parent), patterns_(std::move(patterns))
{
    connect(&timer_, &QTimer::timeout, this, &PortWatcher::Check);
}

void PortWatcher::Start(int intervalMs)
{
    Check();
    timer_.start(intervalMs);
}

QStringList PortWatcher::Present() const
{
    QStringList paths;
    for (const QString& pattern : patterns_) {
        const QFileInfo info(pattern);
        const QDir dir(info.path(), info.fileName(), QDir::Name, QDir::System | QDir::Files | QDir::NoDotAndDotDot);
        for (const QString& name : dir.entryList()) {
            const QString path = dir.filePath(name);
            // A link whose device has gone is no device.
            if (QFileInfo::exists(path) && !paths.contains(path))
                paths.append(path);
        }
    }
    paths.sort();
    return paths;
}

void PortWatcher::Check()
{
    const QStringList now = Present();
    const QSet<QString> present(now.begin(), now.end());
    for (const QString& path : known_) {
        if (!present.contains(path))
            emit vanished(path);
    }
    for (const QString& path : now) {
        if (!known_.contains(path))
            emit appeared(path);
    }
    known_ = present;
}

}  // namespace kestrel::monitor
