/*
 * Tests the framing layer: the CRC-8 check, building and protecting request frames at each speed,
 * COBS encoding and decoding, and the reply check at either speed.
 */
#include "protocol/framing.h"

#include <gtest/gtest.h>

using namespace kestrel;

namespace {
QByteArray Hex(const char* hex) { return QByteArray::fromHex(hex); }
}

TEST(Framing, Crc8CheckValue)
{
    // "123456789" is the customary CRC check input; empty input gives zero.
    EXPECT_EQ(Crc8("123456789"), 0xF4);
    EXPECT_EQ(Crc8(QByteArray()), 0x00);
}

TEST(Framing, DeviceCodeRequestAtBothSpeeds)
{
    // The second argument of BuildFrame selects the two-byte length field that is used at 115200.
    EXPECT_EQ(ProtectFrame(BuildFrame("C", false), 19200), Hex("054001435D00"));
    EXPECT_EQ(ProtectFrame(BuildFrame("C", true), 115200), Hex("4000014344"));
}

TEST(Framing, CobsRoundTripsFramesWithZeros)
{
    const QByteArray cases[] = {
        Hex("00"), Hex("0000"), Hex("4000015400"), Hex("11220033"), Hex("40011122"),
        QByteArray(253, '\x7f'), Hex("40") + QByteArray(130, '\0') + Hex("ff"),
    };
    for (const QByteArray& frame : cases) {
        const QByteArray encoded = CobsEncode(frame);
        // COBS adds one code byte per run of up to 254 bytes, plus the closing zero. No frame here
        // is longer than 254 bytes, so each one grows by exactly two.
        EXPECT_EQ(encoded.size(), frame.size() + 2) << frame.toHex().constData();
        EXPECT_FALSE(encoded.left(encoded.size() - 1).contains('\0'));
        EXPECT_EQ(encoded.back(), '\0');
        // the probe's decoder appends the zero that ended the last run
        EXPECT_EQ(CobsDecode(encoded), frame + QByteArray(1, '\0')) << frame.toHex().constData();
    }
}

TEST(Framing, DecoderSurvivesGarbage)
{
    // code bytes that promise more than arrives, a lone delimiter, nothing
    for (const QByteArray& junk : {Hex("ff0102"), Hex("00"), QByteArray(), Hex("0500")})
        EXPECT_LE(CobsDecode(junk).size(), junk.size() + 1);
}

TEST(Framing, ReplyChecksAtBothSpeeds)
{
    const QByteArray frame = BuildFrame("V0123456789", false);
    // At 19200 the check runs on the decoded frame; flipping one bit of byte 5 must make it fail.
    QByteArray decoded = CobsDecode(ProtectFrame(frame, 19200));
    EXPECT_TRUE(ReplyCheckPasses(decoded, 19200));
    decoded[5] = decoded[5] ^ 0x01;
    EXPECT_FALSE(ReplyCheckPasses(decoded, 19200));

    QByteArray raw = ProtectFrame(BuildFrame("V0123456789", true), 115200);
    // At 115200 the protected frame is checked as it is; changing its last byte fails the check,
    // and a single byte fails at either speed.
    EXPECT_TRUE(ReplyCheckPasses(raw, 115200));
    raw[raw.size() - 1] = raw.back() + 1;
    EXPECT_FALSE(ReplyCheckPasses(raw, 115200));
    EXPECT_FALSE(ReplyCheckPasses(QByteArray("@"), 115200));
    EXPECT_FALSE(ReplyCheckPasses(QByteArray("@"), 19200));
}
