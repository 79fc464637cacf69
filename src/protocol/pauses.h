#pragma once
// The two kinds of pause the configuration and upgrade sequences make.

namespace kestrel {

// Window events keep running meanwhile (the settings tab's half second
// before it talks to the probe).
void PauseLettingEventsRun(int milliseconds);
// No window event runs meanwhile: the probe is given time to settle and
// nothing may start another exchange in between.
void PauseWithoutEvents(int milliseconds);

}  // namespace kestrel
