#pragma once
// RORED.INI: the main window's placement, five little-endian int32 fields
// (WindowState, Top, Left, Width, Height) in twips, 20 bytes in all.

#include <QRect>
#include <QSize>
#include <QString>
#include <cstdint>

namespace kestrel {

struct WindowPlacement {
    int32_t WindowState = 0;  // 0 normal, 1 minimised, 2 maximised
    int32_t Top = 435;
    int32_t Left = 60;
    int32_t Width = 19950;
    int32_t Height = 11160;
    bool operator==(const WindowPlacement&) const = default;
};

constexpr int kPlacementFileSize = 20;

struct PlacementReadResult {
    WindowPlacement placement;  // the design placement unless the file says otherwise
    bool fileFound = false;
    QString errorText;          // empty when the file was missing or read cleanly
};

// Reads the file. Only a normal window (state 0) takes the four size fields;
// a minimised or maximised one keeps the design size for its normal state.
// A short or unreadable file, or an unknown state, leaves the whole
// placement at its design values and says why in errorText.
PlacementReadResult ReadPlacementFile(const QString& path);

// A normal window's placement kept on the screen area (all in twips): a size
// beyond the area shrinks to it, one below the smallest grows to it (as far as
// the area allows), and the window moves so that all of it lies on the area.
// Whatever the file holds, the window stays reachable and of sane size.
WindowPlacement FitPlacementToArea(const WindowPlacement& placement, const QRect& area, const QSize& smallest);

// Recreates the file with exactly the five fields. Returns an empty string on
// success, otherwise a description of the failure.
QString WritePlacementFile(const QString& path, const WindowPlacement& placement);

}  // namespace kestrel
