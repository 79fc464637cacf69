// The simulated probe introduces itself like each model does, and only at its own speed.

#include "raw_probe_link.h"
#include "support/sim_process.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kestrel::test {
namespace {

struct IdentityCase {
    const char* preset;
    int baudRate;
    const char* codeField;  // 20 characters: code and version, each padded to 10
    const char* serial;
};

void PrintTo(const IdentityCase& c, std::ostream* out)
{
    *out << c.preset;
}

class SimIdentityTest : public ::testing::TestWithParam<IdentityCase> {};

TEST_P(SimIdentityTest, AnswersCodeAndSerialAtItsSpeed)
{
    const IdentityCase& c = GetParam();
    SimProcess sim({QStringLiteral("--preset"), QString::fromLatin1(c.preset)});
    ASSERT_TRUE(sim.started());
    RawProbeLink link(sim.ptyPath(), c.baudRate);
    ASSERT_TRUE(link.isOpen());
    const bool slow = c.baudRate == 19200;
    const int dataStart = slow ? 4 : 5;

    const QByteArray code = link.exchange("C", slow ? 26 : 25);
    ASSERT_EQ(code.size(), slow ? 26 : 25);
    const QByteArray codeFrame = ReplyFrameOf(code, c.baudRate);
    EXPECT_TRUE(ReplyCheckPasses(codeFrame, c.baudRate));
    EXPECT_EQ(codeFrame.mid(dataStart - 1, 20), QByteArray(c.codeField));

    const QByteArray serial = link.exchange("V", slow ? 16 : 15);
    ASSERT_EQ(serial.size(), slow ? 16 : 15);
    const QByteArray serialFrame = ReplyFrameOf(serial, c.baudRate);
    EXPECT_TRUE(ReplyCheckPasses(serialFrame, c.baudRate));
    EXPECT_EQ(serialFrame.mid(dataStart - 1, 10), QByteArray(c.serial));
}

INSTANTIATE_TEST_SUITE_P(Presets, SimIdentityTest,
    ::testing::Values(
        IdentityCase{"kavor", 19200, "KAVOR     B03       ", "KV00012345"},
        IdentityCase{"kavor9t", 115200, "KAVOR9T   B13       ", "K9T0012345"},
        IdentityCase{"torven-gps", 115200, "TORVEN    B12       ", "TG00012345"},
        IdentityCase{"zimov", 115200, "Zimov     B05       ", "ZM00012345"},
        IdentityCase{"meltika-sd", 115200, "MELTIKA   B07       ", "ML00012345"},
        IdentityCase{"pelix-sd", 115200, "PELIX_W   B08       ", "PW00012345"}),
    [](const auto& info) {
        std::string name = info.param.preset;
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

TEST(SimIdentity, OverridesAreSentAsGivenAndShortSerialsArePaddedWithNul)
{
    SimProcess sim({QStringLiteral("--preset"), QStringLiteral("zimov"), QStringLiteral("--serial"), QStringLiteral("AB12"),
                    QStringLiteral("--device-code"), QStringLiteral("TORVEN"), QStringLiteral("--firmware"),
                    QStringLiteral("B11")});
    ASSERT_TRUE(sim.started());
    RawProbeLink link(sim.ptyPath(), 115200);
    EXPECT_EQ(link.exchange("C", 25).mid(4, 20), QByteArray("TORVEN    B11       "));
    EXPECT_EQ(link.exchange("V", 15).mid(4, 10), QByteArray("AB12\0\0\0\0\0\0", 10));
}

TEST(SimIdentity, IgnoresRequestsAtTheWrongSpeedAndStillAnswersAtItsOwn)
{
    SimProcess sim({QStringLiteral("--preset"), QStringLiteral("kavor")});
    ASSERT_TRUE(sim.started());
    {
        // The probe's own framing, so only the speed is wrong.
        RawProbeLink wrong(sim.ptyPath(), 115200);
        ASSERT_TRUE(wrong.isOpen());
        wrong.send(RequestBytes("C", 19200, false));
        EXPECT_TRUE(wrong.receive(1, kSilenceMs).isEmpty());
    }
    RawProbeLink right(sim.ptyPath(), 19200);
    EXPECT_EQ(right.exchange("C", 26).size(), 26);
}

TEST(SimIdentity, SkipsNoiseBeforeTheStartAndRequestsThatFailTheirCheck)
{
    SimProcess sim({QStringLiteral("--preset"), QStringLiteral("meltika-sd")});
    ASSERT_TRUE(sim.started());
    RawProbeLink link(sim.ptyPath(), 115200);
    QByteArray badSum = RequestBytes("C", 115200, true);
    badSum[badSum.size() - 1] = static_cast<char>(badSum.back() ^ 0x01);
    link.send(QByteArray("\x13\x37\xFF", 3) + badSum + RequestBytes("V", 115200, true));
    // Had C been answered, its 25 bytes would come first.
    const QByteArray reply = link.receive(15);
    ASSERT_EQ(reply.size(), 15);
    EXPECT_EQ(reply.at(3), 'V');
}

TEST(SimIdentity, EndsWhenItsInputClosesAndRefusesUnknownPresets)
{
    SimProcess sim({QStringLiteral("--preset"), QStringLiteral("pelix-sd")});
    ASSERT_TRUE(sim.started());
    EXPECT_TRUE(sim.stop(SimProcess::kReplyDeadlineMs));

    SimProcess unknown({QStringLiteral("--preset"), QStringLiteral("nonesuch")});
    EXPECT_FALSE(unknown.started());
    EXPECT_EQ(unknown.process().exitCode(), 2);
}

}  // namespace
}  // namespace kestrel::test
