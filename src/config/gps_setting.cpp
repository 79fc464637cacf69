#include "config/gps_setting.h"

#include "protocol/models.h"

#include <cstdlib>

namespace kestrel {

QStringList UtcOffsetEntries()
{
    QStringList entries;
    for (int hours = -12; hours <= 12; ++hours) {
        const QString sign = hours < 0 ? QStringLiteral("UTC - ") : QStringLiteral("UTC + ");
        entries << sign + QString::number(std::abs(hours)).rightJustified(2, u'0') + QStringLiteral(":00");
    }
    return entries;
}

bool IsGpsCapable(const ApplicationState& state)
{
    return ModelOf(state).gpsByte;
}

GpsControls GpsControlsOf(int gpsSetting)
{
    if (gpsSetting == 0)
        return {false, kUtcZeroIndex};
    if (gpsSetting >= 1 && gpsSetting <= kUtcEntryCount)
        return {true, gpsSetting - 1};
    return {true, std::nullopt};
}

int GpsSettingOf(bool ticked, int selectedIndex)
{
    return ticked ? selectedIndex + 1 : 0;
}

}  // namespace kestrel
