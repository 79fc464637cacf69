#include "presets.h"

#include <array>

namespace kestrel::sim {

namespace {

// One preset a model of the program's table of models.
const auto& Presets()
{
    static const auto presets = std::to_array<Preset>({
        {QStringLiteral("kavor"), QStringLiteral("KAVOR"), QStringLiteral("B03"), QStringLiteral("KV00012345"), 19200},
        {QStringLiteral("kavor9t"), QStringLiteral("KAVOR9T"), QStringLiteral("B13"), QStringLiteral("K9T0012345"), 115200},
        {QStringLiteral("torven-gps"), QStringLiteral("TORVEN"), QStringLiteral("B12"), QStringLiteral("TG00012345"), 115200},
        {QStringLiteral("zimov"), QStringLiteral("Zimov"), QStringLiteral("B05"), QStringLiteral("ZM00012345"), 115200},
        {QStringLiteral("meltika-sd"), QStringLiteral("MELTIKA"), QStringLiteral("B07"), QStringLiteral("ML00012345"), 115200},
        {QStringLiteral("pelix-sd"), QStringLiteral("PELIX_W"), QStringLiteral("B08"), QStringLiteral("PW00012345"), 115200},
    });
    return presets;
}

}  // namespace

std::optional<Preset> FindPreset(const QString& name)
{
    for (const Preset& preset : Presets()) {
        if (preset.name == name)
            return preset;
    }
    return std::nullopt;
}

QStringList PresetNames()
{
    QStringList names;
    for (const Preset& preset : Presets())
        names.append(preset.name);
    return names;
}

}  // namespace kestrel::sim
