#pragma once
// The shell's part of the application state as it stands after start-up.

namespace kestrel {

struct ApplicationState;

// No login, link free, battery gauge references 3200 and 4100 mV, no HV
// switch or upgrade seen yet, all four history curves shown, first tab.
void ApplyStartValues(ApplicationState& state);

}  // namespace kestrel
