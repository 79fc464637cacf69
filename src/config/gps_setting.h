#pragma once
// GPS time synchronisation on the settings tab: the tick box Check2, the
// offset list ComboUTC and their coding in GpsSetting (0 off, n = 1..25 on
// with the offset of list entry n - 1, that is n - 13 hours).

#include <QStringList>
#include <optional>

namespace kestrel {

struct ApplicationState;

constexpr int kUtcEntryCount = 25;
constexpr int kUtcZeroIndex = 12;  // "UTC + 00:00"

// "UTC - 12:00" ... "UTC + 12:00": entry i stands for i - 12 hours.
QStringList UtcOffsetEntries();

// The probe's model carries the GPS byte in its user block (a model with a
// GPS rule, on a B firmware version recent enough).
bool IsGpsCapable(const ApplicationState& state);

struct GpsControls {
    bool ticked = false;
    // Entry to select; none for a code beyond the list, which then keeps
    // its selection.
    std::optional<int> index;
};

GpsControls GpsControlsOf(int gpsSetting);
// The code written: the selected entry + 1 when ticked, else 0.
int GpsSettingOf(bool ticked, int selectedIndex);

}  // namespace kestrel
