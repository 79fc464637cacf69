#pragma once
// One line of an Intel HEX firmware file.

#include <QString>
#include <array>
#include <cstdint>

namespace kestrel {

constexpr int kHexRecordDataSlots = 16;
constexpr uint8_t kHexDataRecord = 0x00;
constexpr uint8_t kHexEndOfFileRecord = 0x01;

struct HexRecord {
    int32_t byteCount = 0;
    uint32_t address = 0;
    uint8_t type = 0;
    std::array<uint8_t, kHexRecordDataSlots> data{};  // 0xFF where the record has no byte
};

// Reads the fields the way the upgrade has always read them: each field is
// the number of the leading hexadecimal digits of its characters (none: 0),
// the start code and checksum are not looked at, and data bytes are read
// only for a data record. Use HexLineProblem first to refuse a bad file.
HexRecord ParseHexRecord(const QString& line);

// Why a line is not a record a firmware file may hold: not a HEX record
// (bad start, characters, length or checksum), a record type that does not
// exist, or a data record of more than 16 bytes, in the interface language
// (0 Czech, 1 English, 2 German, 3 Italian). Empty when the line is fine; a
// blank line is fine (it holds nothing).
QString HexLineProblem(const QString& line, int16_t languageIndex = 1);

}  // namespace kestrel
