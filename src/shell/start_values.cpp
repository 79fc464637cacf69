#include "shell/start_values.h"

#include "shell/application_state.h"

namespace kestrel {

void ApplyStartValues(ApplicationState& state)
{
    state.AccessLevel = 0;
    state.LoggedIn = false;
    state.BatteryEmptyMv = 3200;
    state.BatteryFullMv = 4100;
    state.HasHvSwitch = false;
    state.CanUpgrade = false;
    state.LinkBusy = false;
    state.ShowSeriesAC = true;
    state.ShowSeriesA = true;
    state.ShowSeriesT = true;
    state.ShowSeriesH = true;
    state.CurrentTab = 0;
}

}  // namespace kestrel
