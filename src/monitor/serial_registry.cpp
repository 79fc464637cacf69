#include "monitor/serial_registry.h"

#include <QFileInfo>

namespace kestrel::monitor {

QString SerialRegistry::KeyFor(const QString& serial, const QString& port)
{
    return serial + QLatin1Char('@') + QFileInfo(port).fileName();
}

QString SerialRegistry::Claim(const QString& serial, const QString& port)
{
    std::lock_guard<std::mutex> lock(mutex_);
    keyOfPort_.erase(port);
    const auto taken = [this](const QString& key) {
        for (const auto& [other, held] : keyOfPort_) {
            if (held == key)
                return true;
        }
        return false;
    };
    QString key = serial;
    if (taken(key))
        key = KeyFor(serial, port);
    // Ports of one name in different folders (links a user made) still differ by path.
    if (taken(key))
        key = serial + QLatin1Char('@') + port;
    keyOfPort_[port] = key;
    return key;
}

void SerialRegistry::Release(const QString& port)
{
    std::lock_guard<std::mutex> lock(mutex_);
    keyOfPort_.erase(port);
}

}  // namespace kestrel::monitor
