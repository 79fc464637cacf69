#include "upgrade/hex_record.h"

#include "shell/string_table.h"

#include <QByteArray>
#include <algorithm>

namespace kestrel {

namespace {

constexpr int kCountAt = 1;    // 0-based: characters 2-3
constexpr int kAddressAt = 3;  // characters 4-7
constexpr int kTypeAt = 7;     // characters 8-9
constexpr int kDataAt = 9;     // data byte k (from 0) at 9 + 2k
constexpr uint8_t kLastRecordType = 0x05;
constexpr int kHeaderBytes = 4;  // count, address (2), type

int HexDigit(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    return -1;
}

// The number of the leading hexadecimal digits of line[at, at + width).
uint32_t LeadingHex(const QString& line, int at, int width)
{
    uint32_t value = 0;
    for (int i = at; i < at + width && i < line.size(); ++i) {
        const int digit = HexDigit(line[i]);
        if (digit < 0)
            break;
        value = value * 16 + uint32_t(digit);
    }
    return value;
}

// The record's bytes (count .. checksum) when every character after the
// start code is a pair of hexadecimal digits.
bool DecodeBytes(const QString& line, QByteArray& bytes)
{
    const QString hex = line.mid(1);
    if (hex.size() % 2 != 0)
        return false;
    for (int i = 0; i < hex.size(); i += 2) {
        const int high = HexDigit(hex[i]);
        const int low = HexDigit(hex[i + 1]);
        if (high < 0 || low < 0)
            return false;
        bytes.append(char(high * 16 + low));
    }
    return true;
}

bool ChecksumHolds(const QByteArray& bytes)
{
    uint8_t sum = 0;
    for (const char b : bytes)
        sum = uint8_t(sum + uint8_t(b));
    return sum == 0;
}

}  // namespace

HexRecord ParseHexRecord(const QString& line)
{
    HexRecord record;
    record.data.fill(0xFF);
    record.byteCount = int32_t(LeadingHex(line, kCountAt, 2));
    record.address = LeadingHex(line, kAddressAt, 4);
    record.type = uint8_t(LeadingHex(line, kTypeAt, 2));
    if (record.type != kHexDataRecord)
        return record;
    const int count = std::min(record.byteCount, int32_t(kHexRecordDataSlots));
    for (int k = 0; k < count; ++k)
        record.data[k] = uint8_t(LeadingHex(line, kDataAt + 2 * k, 2));
    return record;
}

QString HexLineProblem(const QString& line, int16_t languageIndex)
{
    const QString text = line.trimmed();
    if (text.isEmpty())
        return {};
    QByteArray bytes;
    if (!text.startsWith(u':') || !DecodeBytes(text, bytes))
        return LocalText(104, languageIndex);
    if (bytes.size() < kHeaderBytes + 1 || bytes.size() != kHeaderBytes + uint8_t(bytes[0]) + 1)
        return LocalText(105, languageIndex);
    if (!ChecksumHolds(bytes))
        return LocalText(106, languageIndex);
    const uint8_t type = uint8_t(bytes[3]);
    if (type > kLastRecordType)
        return LocalText(107, languageIndex).arg(type);
    if (type == kHexDataRecord && uint8_t(bytes[0]) > kHexRecordDataSlots)
        return LocalText(108, languageIndex).arg(uint8_t(bytes[0])).arg(kHexRecordDataSlots);
    return {};
}

}  // namespace kestrel
