// The Intel HEX reader: a firmware file as the user picks it, read from disk
// the way the upgrade reads it, plus the tolerant field reader on every line.

#include "fuzz_support.h"

#include "upgrade/firmware_image.h"
#include "upgrade/hex_record.h"

#include <QRegularExpression>

#include <cstddef>
#include <cstdint>
#include <optional>

using namespace kestrel;

namespace {

// The tolerant field reader reads the record the strict check accepted.
void CheckRecordFields(const QString& line, const HexRecord& record)
{
    const QByteArray bytes = QByteArray::fromHex(line.trimmed().mid(1).toLatin1());
    if (bytes.isEmpty())
        return;  // a blank line
    FUZZ_CHECK(record.byteCount == uint8_t(bytes[0]));
    FUZZ_CHECK(record.address == (uint32_t(uint8_t(bytes[1])) << 8 | uint8_t(bytes[2])));
    FUZZ_CHECK(record.type == uint8_t(bytes[3]));
    for (int k = 0; k < kHexRecordDataSlots; ++k) {
        const bool carried = record.type == kHexDataRecord && k < record.byteCount;
        FUZZ_CHECK(record.data[size_t(k)] == (carried ? uint8_t(bytes[4 + k]) : 0xFF));
    }
}

// A file the upgrade would send: every line a record, every data record inside
// the image, and the last data record's bytes where it put them.
void CheckUsableFile(const FirmwareFile& file)
{
    std::optional<HexRecord> lastData;
    for (const QString& line : file.lines) {
        FUZZ_CHECK(HexLineProblem(line).isEmpty());
        const HexRecord record = ParseHexRecord(line.trimmed());
        CheckRecordFields(line, record);
        if (record.type != kHexDataRecord || record.byteCount == 0)
            continue;
        FUZZ_CHECK(record.byteCount <= kHexRecordDataSlots);
        FUZZ_CHECK(qint64(record.address) + record.byteCount <= kFirmwareImageSize);
        lastData = record;
    }
    if (lastData) {
        for (int k = 0; k < lastData->byteCount; ++k)
            FUZZ_CHECK(uint8_t(file.image[int(lastData->address) + k]) == lastData->data[size_t(k)]);
    }
    for (int address = 0; address <= kLastSectionAddress; address += kSectionSize)
        FUZZ_CHECK(ProgramSectionAt(file.image, address).size() == 2 + kSectionSize);
}

// A refusal names its line, or is about the whole file: then every line is a
// record and what is missing is the data or the end-of-file record.
void CheckRefusedFile(const FirmwareFile& file)
{
    FUZZ_CHECK(!file.problem.isEmpty());
    if (file.problemLine == 0) {
        for (const QString& line : file.lines)
            FUZZ_CHECK(HexLineProblem(line).isEmpty());
        return;
    }
    static const QRegularExpression lineProblem(QStringLiteral("^line (\\d+): "));
    const QRegularExpressionMatch match = lineProblem.match(file.problem);
    FUZZ_CHECK(match.hasMatch());
    const int lineNumber = match.captured(1).toInt();
    FUZZ_CHECK(lineNumber == file.problemLine && lineNumber <= file.lines.size());
    FUZZ_CHECK(file.problem.contains(HexLineProblem(file.lines[lineNumber - 1])));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    static const QString path = fuzz::ScratchPath(QStringLiteral("firmware.hex"));
    fuzz::WriteScratchFile(path, bytes);

    const FirmwareFile file = ReadFirmwareFile(path);
    FUZZ_CHECK(file.image.size() == kFirmwareImageSize);
    if (file.usable())
        CheckUsableFile(file);
    else
        CheckRefusedFile(file);

    // The field reader promises an answer for any line, checked or not.
    for (const QString& line : file.lines) {
        const HexRecord record = ParseHexRecord(line);
        FUZZ_CHECK(record.byteCount >= 0 && record.byteCount <= 0xFF);
        FUZZ_CHECK(record.address <= 0xFFFF);
    }
    return 0;
}
