#pragma once
// Big-endian fields as the probe puts them on the wire.

#include <QByteArray>
#include <cstdint>

namespace kestrel::sim {

inline void PutU8(QByteArray& out, uint32_t value)
{
    out.append(static_cast<char>(value & 0xFF));
}

inline void PutU16(QByteArray& out, uint32_t value)
{
    PutU8(out, value >> 8);
    PutU8(out, value);
}

inline void PutU32(QByteArray& out, uint32_t value)
{
    PutU16(out, value >> 16);
    PutU16(out, value);
}

inline uint32_t ByteAt(const QByteArray& data, qsizetype index)
{
    return static_cast<uint8_t>(data.at(index));
}

inline uint32_t U16At(const QByteArray& data, qsizetype index)
{
    return (ByteAt(data, index) << 8) | ByteAt(data, index + 1);
}

inline uint32_t U32At(const QByteArray& data, qsizetype index)
{
    return (U16At(data, index) << 16) | U16At(data, index + 2);
}

}  // namespace kestrel::sim
