#include "protocol/models.h"

#include "shell/application_state.h"

namespace kestrel {
namespace {

bool AtHighSpeed(const ApplicationState& state)
{
    return state.BaudRate == 115200;
}

bool IsSingleReadCode(const ApplicationState& state)
{
    return CodeContains(state, "KAVOR9T") || CodeContains(state, "TORVEN")
        || CodeContains(state, "Zimov");
}

}  // namespace

bool CodeContains(const ApplicationState& state, const char* model)
{
    return state.DeviceCode.contains(QLatin1String(model), Qt::CaseSensitive);
}

bool IsSingleReadModel(const ApplicationState& state)
{
    return AtHighSpeed(state) && IsSingleReadCode(state);
}

bool IsSdCardProbe(const ApplicationState& state)
{
    return AtHighSpeed(state) && !IsSingleReadCode(state);
}

bool HasGpsByte(const ApplicationState& state)
{
    return CodeContains(state, "TORVEN") && state.FirmwareVersion.contains(u'B')
        && FirmwareNumber(state.FirmwareVersion) >= 12;
}

int FirmwareNumber(const QString& firmwareVersion)
{
    int number = 0;
    for (const QChar c : firmwareVersion.mid(1, 2)) {
        if (c < u'0' || c > u'9')
            break;
        number = number * 10 + (c.unicode() - u'0');
    }
    return number;
}

}  // namespace kestrel
