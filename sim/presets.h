#pragma once
// The probe models the simulator can play, each with its identity and speed.

#include <QString>
#include <QStringList>
#include <optional>

namespace kestrel::sim {

struct Preset {
    QString name;        // as given to --preset
    QString deviceCode;  // up to 10 characters
    QString firmware;    // up to 10 characters
    QString serial;      // up to 10 characters
    int baudRate = 115200;
};

std::optional<Preset> FindPreset(const QString& name);
QStringList PresetNames();

}  // namespace kestrel::sim
