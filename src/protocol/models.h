#pragma once
// Probe models are recognised only by substrings of the device code.

#include <QString>

namespace kestrel {

struct ApplicationState;

bool CodeContains(const ApplicationState& state, const char* model);
// 115200 probes that answer one record or spectrum per command.
bool IsSingleReadModel(const ApplicationState& state);
// 115200 probes that keep their data on an SD card and answer in blocks.
bool IsSdCardProbe(const ApplicationState& state);
// TORVEN with upgradable firmware of version 12 or later: user block carries GPS.
bool HasGpsByte(const ApplicationState& state);
// The number read from characters 2 and 3 of the firmware version (leading digits; none gives 0).
int FirmwareNumber(const QString& firmwareVersion);

}  // namespace kestrel
