#pragma once
// Intel HEX records written the way a firmware build writes them.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kestrel::test {

inline QString HexLine(int address, int type, const QByteArray& data)
{
    QByteArray bytes;
    bytes.append(char(data.size()));
    bytes.append(char((address >> 8) & 0xFF));
    bytes.append(char(address & 0xFF));
    bytes.append(char(type));
    bytes.append(data);
    uint8_t sum = 0;
    for (const char b : bytes)
        sum = uint8_t(sum + uint8_t(b));
    bytes.append(char(uint8_t(-sum)));
    return u':' + QString::fromLatin1(bytes.toHex().toUpper());
}

// A data pattern that differs from byte to byte and from 0xFF.
inline QByteArray Pattern(int address, int count)
{
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes.append(char((address + i) * 7 % 251));
    return bytes;
}

// Data records of 16 bytes over [from, to), then the end-of-file record.
inline QStringList HexFile(int from, int to)
{
    QStringList lines;
    for (int address = from; address < to; address += 16)
        lines << HexLine(address, 0x00, Pattern(address, 16));
    lines << QStringLiteral(":00000001FF");
    return lines;
}

}  // namespace kestrel::test
