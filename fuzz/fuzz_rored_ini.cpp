// The RORED.INI reader: whatever a previous run, another program or a broken
// disk left in the placement file, read as the desktop program reads it at
// start; a placement read cleanly must survive being written back and read again.

#include "fuzz_support.h"

#include "shell/window_placement.h"

#include <QtEndian>

#include <cstddef>
#include <cstdint>

using namespace kestrel;

namespace {

int32_t Field(const QByteArray& bytes, int index)
{
    return qFromLittleEndian<int32_t>(bytes.constData() + 4 * index);
}

void CheckPlacement(const QByteArray& bytes, const PlacementReadResult& read)
{
    const WindowPlacement design;
    FUZZ_CHECK(read.fileFound);
    if (bytes.size() < kPlacementFileSize) {
        FUZZ_CHECK(!read.errorText.isEmpty() && read.placement == design);
        return;
    }
    const int32_t state = Field(bytes, 0);
    if (state < 0 || state > 2) {
        FUZZ_CHECK(!read.errorText.isEmpty() && read.placement == design);
        return;
    }
    FUZZ_CHECK(read.errorText.isEmpty());
    WindowPlacement expected = design;
    expected.WindowState = state;
    if (state == 0)
        expected = {0, Field(bytes, 1), Field(bytes, 2), Field(bytes, 3), Field(bytes, 4)};
    FUZZ_CHECK(read.placement == expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    static const QString path = fuzz::ScratchPath(QStringLiteral("RORED.INI"));
    static const QString rewritten = fuzz::ScratchPath(QStringLiteral("REWRITTEN.INI"));
    fuzz::WriteScratchFile(path, bytes);

    const PlacementReadResult read = ReadPlacementFile(path);
    CheckPlacement(bytes, read);
    if (read.errorText.isEmpty()) {
        FUZZ_CHECK(WritePlacementFile(rewritten, read.placement).isEmpty());
        const PlacementReadResult again = ReadPlacementFile(rewritten);
        FUZZ_CHECK(again.errorText.isEmpty() && again.placement == read.placement);
    }
    return 0;
}
