#include "protocol/framing.h"

namespace kestrel {

uint8_t Crc8(const QByteArray& data)
{
    uint8_t crc = 0;
    for (char c : data) {
        crc ^= static_cast<uint8_t>(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80) ? static_cast<uint8_t>((crc << 1) ^ 0x07) : static_cast<uint8_t>(crc << 1);
    }
    return crc;
}

uint8_t SumByte(const QByteArray& frameWithoutSum)
{
    uint8_t sum = 0;
    for (qsizetype i = 1; i < frameWithoutSum.size(); ++i)
        sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(frameWithoutSum[i]));
    return sum;
}

QByteArray CobsEncode(const QByteArray& data)
{
    QByteArray out;
    out.reserve(data.size() + data.size() / 254 + 2);
    QByteArray run;
    auto flush = [&] {
        out.append(static_cast<char>(run.size() + 1));
        out.append(run);
        run.clear();
    };
    for (char c : data) {
        if (c == 0)
            flush();
        else
            run.append(c);
    }
    flush();
    out.append('\0');
    return out;
}

QByteArray CobsDecode(const QByteArray& encoded)
{
    QByteArray out;
    const qsizetype end = encoded.size() - 1;  // the delimiter is not decoded
    qsizetype i = 0;
    while (i < end) {
        const int code = static_cast<uint8_t>(encoded[i++]);
        if (code == 0) {
            out.append('\0');
            continue;
        }
        for (int k = 1; k < code && i < end; ++k)
            out.append(encoded[i++]);
        out.append('\0');
    }
    return out;
}

QByteArray BuildFrame(const QByteArray& body, bool twoByteLength)
{
    QByteArray frame("@");
    if (twoByteLength)
        frame.append(static_cast<char>((body.size() >> 8) & 0xFF));
    frame.append(static_cast<char>(body.size() & 0xFF));
    frame.append(body);
    return frame;
}

QByteArray ProtectFrame(const QByteArray& frame, int32_t baudRate)
{
    if (baudRate == 19200) {
        QByteArray withCrc = frame;
        withCrc.append(static_cast<char>(Crc8(frame)));
        return CobsEncode(withCrc);
    }
    QByteArray out = frame;
    out.append(static_cast<char>(SumByte(frame)));
    return out;
}

bool ReplyCheckPasses(const QByteArray& reply, int32_t baudRate)
{
    if (baudRate == 19200) {
        // decoded: frame, CRC, trailing zero
        if (reply.size() < 3)
            return false;
        const QByteArray covered = reply.left(reply.size() - 2);
        return static_cast<uint8_t>(reply[reply.size() - 2]) == Crc8(covered);
    }
    if (reply.size() < 2)
        return false;
    return static_cast<uint8_t>(reply.back()) == SumByte(reply.left(reply.size() - 1));
}

}  // namespace kestrel
