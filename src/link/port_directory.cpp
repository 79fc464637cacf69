#include "link/port_directory.h"

#include <QFileInfo>
#include <QSerialPortInfo>
#include <algorithm>

namespace kestrel {

void PortDirectory::addExplicitPath(const QString& path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    if (!explicitPaths_.contains(absolute))
        explicitPaths_.append(absolute);
    refresh();
}

void PortDirectory::refresh()
{
    ports_ = explicitPaths_;
    if (!includeSystemPorts_)
        return;
    QStringList system;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        system.append(info.systemLocation());
    std::sort(system.begin(), system.end());
    for (const QString& path : system) {
        if (!ports_.contains(path) && ports_.size() < kHighestPort)
            ports_.append(path);
    }
}

bool PortDirectory::PortExists(int n) const
{
    const QString path = DevicePath(n);
    return !path.isEmpty() && QFileInfo::exists(path);
}

QString PortDirectory::DevicePath(int n) const
{
    if (n < 1 || n > ports_.size())
        return {};
    return ports_.at(n - 1);
}

QString PortDirectory::ResolveName(const QString& name) const
{
    if (name.startsWith(QLatin1String("COM"))) {
        bool ok = false;
        const int n = name.mid(3).toInt(&ok);
        if (ok)
            return DevicePath(n);
    }
    return name;
}

int PortDirectory::NumberOf(const QString& path) const
{
    return static_cast<int>(ports_.indexOf(QFileInfo(path).absoluteFilePath())) + 1;
}

}  // namespace kestrel
