// The simulated probe's bootloader and its disappearance.

#include "raw_probe_link.h"
#include "support/sim_process.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kestrel::test {
namespace {

constexpr int kImageSize = 33001;

QByteArray Section(uint16_t address, const QByteArray& bytes)
{
    QByteArray body("P");
    body.append(static_cast<char>(address >> 8));
    body.append(static_cast<char>(address & 0xFF));
    return body + bytes;
}

struct BootCase {
    const char* preset;
    int baudRate;
};

void PrintTo(const BootCase& c, std::ostream* out)
{
    *out << c.preset;
}

class SimBootloaderTest : public ::testing::TestWithParam<BootCase> {};

TEST_P(SimBootloaderTest, SectionsWrittenBetweenBAndRLandInTheFlashImage)
{
    const BootCase& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString flash = dir.filePath(QStringLiteral("flash.bin"));
    SimProcess sim({QStringLiteral("--preset"), QString::fromLatin1(c.preset), QStringLiteral("--flash-out"), flash});
    ASSERT_TRUE(sim.started());
    RawProbeLink link(sim.ptyPath(), c.baudRate);
    const int ack = c.baudRate == 19200 ? 5 : 6;

    QByteArray pattern;
    for (int i = 0; i < 128; ++i)
        pattern.append(static_cast<char>(i * 7));  // zeros included, which COBS must carry
    ASSERT_EQ(link.exchange("B", ack).size(), ack);
    QString state;
    ASSERT_TRUE(sim.control(QStringLiteral("state"), &state));
    EXPECT_TRUE(state.contains(QLatin1String("mode=bootloader")));
    ASSERT_EQ(link.exchange(Section(0x1F80, pattern), ack).size(), ack);
    ASSERT_EQ(link.exchange(Section(0x80E0, QByteArray(128, '\x11')), ack).size(), ack);  // runs past the end
    EXPECT_FALSE(QFile::exists(flash));
    ASSERT_EQ(link.exchange("R", ack).size(), ack);
    ASSERT_TRUE(sim.control(QStringLiteral("state"), &state));
    EXPECT_TRUE(state.contains(QLatin1String("mode=normal")));

    QFile file(flash);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray image = file.readAll();
    ASSERT_EQ(image.size(), kImageSize);
    EXPECT_EQ(image.mid(0x1F80, 128), pattern);
    EXPECT_EQ(image.mid(0x80E0), QByteArray(kImageSize - 0x80E0, '\x11'));
    image.replace(0x1F80, 128, QByteArray(128, '\xFF'));
    image.truncate(0x80E0);
    EXPECT_EQ(image.count('\xFF'), 0x80E0) << "bytes outside the sections are not erased";
}

INSTANTIATE_TEST_SUITE_P(Speeds, SimBootloaderTest,
    ::testing::Values(BootCase{"kavor", 19200}, BootCase{"kavor9t", 115200}),
    [](const auto& info) { return std::string(info.param.preset); });

TEST(SimLifecycle, VanishCommandRemovesTheDeviceNodeAndEndsTheProbe)
{
    SimProcess sim({QStringLiteral("--preset"), QStringLiteral("meltika-sd")});
    ASSERT_TRUE(sim.started());
    RawProbeLink link(sim.ptyPath(), 115200);
    ASSERT_TRUE(link.isOpen());
    EXPECT_TRUE(QFile::exists(sim.ptyPath()));
    ASSERT_TRUE(sim.control(QStringLiteral("vanish")));
    EXPECT_FALSE(QFile::exists(sim.ptyPath()));
    EXPECT_TRUE(sim.waitForLine(QStringLiteral("vanished"), SimProcess::kReplyDeadlineMs));
    EXPECT_TRUE(sim.stop(SimProcess::kReplyDeadlineMs));
}

TEST(SimLifecycle, VanishFaultStrikesOnItsRequest)
{
    SimProcess sim({QStringLiteral("--preset"), QStringLiteral("kavor"), QStringLiteral("--fault"), QStringLiteral("vanish:2")});
    ASSERT_TRUE(sim.started());
    RawProbeLink link(sim.ptyPath(), 19200);
    EXPECT_EQ(link.exchange("C", 26).size(), 26);
    link.send(RequestBytes("D", 19200, false));
    ASSERT_TRUE(sim.waitForLine(QStringLiteral("vanished"), SimProcess::kReplyDeadlineMs));
    EXPECT_FALSE(QFile::exists(sim.ptyPath()));
    EXPECT_TRUE(sim.stop(SimProcess::kReplyDeadlineMs));
}

}  // namespace
}  // namespace kestrel::test

namespace kestrel::test {
namespace {

// A program that closes its port while a paced reply is still going out: the
// probe drops the rest of it and answers the next program, many times over.
TEST(SimLifecycle, AProgramLeavingInTheMiddleOfAReplyLeavesTheProbeAnswering)
{
    SimProcess sim({QStringLiteral("--preset"), QStringLiteral("meltika-sd"), QStringLiteral("--pace")});
    ASSERT_TRUE(sim.started());
    const QByteArray block("S\0\0\0\1", 5);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        RawProbeLink link(sim.ptyPath(), 115200);
        ASSERT_TRUE(link.isOpen());
        link.send(RequestBytes(block, 115200, true));
        ASSERT_FALSE(link.receive(1).isEmpty());  // the 516-byte block has begun
        link.port().close();
    }
    RawProbeLink last(sim.ptyPath(), 115200);
    ASSERT_TRUE(last.isOpen());
    const QByteArray identity = last.exchange(QByteArrayLiteral("C"), 25);
    EXPECT_EQ(identity.size(), 25);
    EXPECT_TRUE(sim.control(QStringLiteral("state")));
}

}  // namespace
}  // namespace kestrel::test
