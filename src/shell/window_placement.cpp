/*
 * Reads and writes the main window's placement as five little-endian int32 fields, and keeps a
 * placement on a screen area. ReadPlacementFile checks the file's size and then the state before
 * it takes any field, so any rejected file gives the design defaults together with errorText.
 * WritePlacementFile writes the fields in the order they are read: WindowState, Top, Left, Width,
 * Height.
 */
#include "shell/window_placement.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtEndian>

#include <algorithm>

namespace kestrel {
namespace {

int32_t FieldAt(const QByteArray& bytes, int index)
{
    // Field i covers bytes 4i to 4i+3, so field 4 needs all 20 bytes; ReadPlacementFile checks
    // that length before any call.
    return qFromLittleEndian<int32_t>(bytes.constData() + 4 * index);
}

void AppendField(QByteArray& bytes, int32_t value)
{
    char field[4];
    qToLittleEndian<int32_t>(value, field);
    bytes.append(field, 4);
}

// One axis of the fit: the length first, then the start that keeps it on the area.
void FitSpan(int32_t& start, int32_t& length, int64_t areaStart, int64_t areaLength, int64_t smallest)
{
    // The lower bound min(smallest, areaLength) keeps the clamp's low end at or below its high
    // end. With area 0 to 19200 and smallest 6000, a length of 25000 becomes 19200 and its start
    // is clamped to 0. A length of 2000 grows to 6000, and a start of 18000 falls back to 13200.
    // The 64-bit types keep areaStart + areaLength from overflowing.
    const int64_t fitted = std::clamp<int64_t>(length, std::min(smallest, areaLength), areaLength);
    length = static_cast<int32_t>(fitted);
    start = static_cast<int32_t>(std::clamp<int64_t>(start, areaStart, areaStart + areaLength - fitted));
}

QString FileName(const QString& path)
{
    return QFileInfo(path).fileName();
}

}  // namespace

PlacementReadResult ReadPlacementFile(const QString& path)
{
    PlacementReadResult result;
    QFile file(path);
    // A missing file is no error: fileFound stays false, errorText stays empty, and the design
    // placement is returned.
    if (!file.exists())
        return result;
    result.fileFound = true;
    if (!file.open(QIODevice::ReadOnly)) {
        result.errorText = QStringLiteral("%1 cannot be read: %2").arg(FileName(path), file.errorString());
        return result;
    }
    // Anything after the five fields is not ours; a longer file still places the window.
    const QByteArray bytes = file.read(kPlacementFileSize);
    if (bytes.size() < kPlacementFileSize) {
        result.errorText = QStringLiteral("%1 is too short (%2 of %3 bytes); the main window keeps its "
                                          "design placement.")
                               .arg(FileName(path))
                               .arg(bytes.size())
                               .arg(kPlacementFileSize);
        return result;
    }
    const int32_t state = FieldAt(bytes, 0);
    if (state < 0 || state > 2) {
        result.errorText = QStringLiteral("%1 holds the unknown window state %2; the main window keeps "
                                          "its design placement.")
                               .arg(FileName(path))
                               .arg(state);
        return result;
    }
    result.placement.WindowState = state;
    // For states 1 and 2 the four size fields are read past but ignored.
    if (state == 0) {
        result.placement.Top = FieldAt(bytes, 1);
        result.placement.Left = FieldAt(bytes, 2);
        result.placement.Width = FieldAt(bytes, 3);
        result.placement.Height = FieldAt(bytes, 4);
    }
    return result;
}

WindowPlacement FitPlacementToArea(const WindowPlacement& placement, const QRect& area, const QSize& smallest)
{
    WindowPlacement fitted = placement;
    // An empty area, of zero or negative size, leaves the placement as it is rather than clamping
    // it to nothing.
    if (area.isEmpty())
        return fitted;
    FitSpan(fitted.Left, fitted.Width, area.x(), area.width(), smallest.width());
    FitSpan(fitted.Top, fitted.Height, area.y(), area.height(), smallest.height());
    return fitted;
}

QString WritePlacementFile(const QString& path, const WindowPlacement& placement)
{
    QByteArray bytes;
    for (int32_t field : {placement.WindowState, placement.Top, placement.Left, placement.Width,
                          placement.Height})
        AppendField(bytes, field);

    // Written aside and renamed, so a failed exit never leaves a short file behind.
    QSaveFile file(path);
    // When no temporary file can be made beside the target, QSaveFile writes straight into the
    // target instead.
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        // The reason is read before cancelWriting, which replaces the error text with its own.
        const QString reason = file.errorString();
        file.cancelWriting();
        return QStringLiteral("%1 cannot be written: %2").arg(FileName(path), reason);
    }
    return QString();
}

}  // namespace kestrel
