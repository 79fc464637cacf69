#pragma once
// Link protection of the probe protocol: CRC-8 + COBS at 19200 baud,
// an additive sum byte at 115200 baud.

#include <QByteArray>
#include <cstdint>

namespace kestrel {

// CRC-8, polynomial 0x07, initial 0, no reflection, no final XOR.
uint8_t Crc8(const QByteArray& data);

// Sum modulo 256 of every byte after the leading "@".
uint8_t SumByte(const QByteArray& frameWithoutSum);

// Every run of non-zero bytes becomes a code byte (run length + 1) and the run;
// ends with the 0x00 delimiter. Runs stay below 254 bytes in this protocol.
QByteArray CobsEncode(const QByteArray& data);

// The probe's decoder: each code byte c copies the next c - 1 bytes and adds a
// zero; decoding stops before the last received byte (the delimiter). A code
// byte 0 adds one zero. A received frame of n bytes decodes to n - 1 bytes.
QByteArray CobsDecode(const QByteArray& encoded);

// "@" + length field + body. The length field is 1 byte at 19200 and 2 bytes
// (high first) at 115200; T follows the model, so the caller chooses.
QByteArray BuildFrame(const QByteArray& body, bool twoByteLength);

// Appends the protection of the speed: CRC and COBS at 19200, sum at 115200.
QByteArray ProtectFrame(const QByteArray& frame, int32_t baudRate);

// True when the decoded (19200) or raw (115200) reply passes its check.
bool ReplyCheckPasses(const QByteArray& reply, int32_t baudRate);

}  // namespace kestrel
