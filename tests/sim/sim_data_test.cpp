// The simulated probe's data sit at the positions the program reads and look
// like a radon probe's; what the program writes is kept and read back.

#include "raw_probe_link.h"
#include "support/sim_process.h"

#include <QDateTime>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <algorithm>

namespace kestrel::test {
namespace {

constexpr int kHour = 3600;

// The PC's local time in the probe's seconds since 2000-01-01.
int64_t PcProbeSeconds()
{
    const QDateTime local = QDateTime::currentDateTime();
    return QDateTime(QDate(2000, 1, 1), QTime(0, 0), QTimeZone::utc())
        .secsTo(QDateTime(local.date(), local.time(), QTimeZone::utc()));
}

int Int8AtPos(const QByteArray& reply, int position)
{
    return static_cast<int8_t>(ByteAtPos(reply, position));
}

QStringList Args(const char* preset, const QStringList& more = {})
{
    return QStringList{QStringLiteral("--preset"), QString::fromLatin1(preset)} + more;
}

void ExpectPlausibleRecord(const QByteArray& reply, int p)
{
    EXPECT_GE(Int8AtPos(reply, p + 4), 18);
    EXPECT_LE(Int8AtPos(reply, p + 4), 25);
    EXPECT_GE(ByteAtPos(reply, p + 5), 35u);
    EXPECT_LE(ByteAtPos(reply, p + 5), 60u);
    EXPECT_GT(U32AtPos(reply, p + 6), 0u);
    EXPECT_LT(U32AtPos(reply, p + 6), 1000u);
    EXPECT_GT(U32AtPos(reply, p + 14), 0u);  // N1
}

// Position of the highest channel among first..last (channel numbers from 0).
int PeakChannel(const QByteArray& reply, int channel0Position, int first, int last)
{
    int best = first;
    for (int channel = first; channel <= last; ++channel) {
        if (ByteAtPos(reply, channel0Position + channel) > ByteAtPos(reply, channel0Position + best))
            best = channel;
    }
    return best;
}

TEST(SimData, SingleRecordsFollowTheRecordIntervalUpToNow)
{
    SimProcess sim(Args("zimov", {QStringLiteral("--records"), QStringLiteral("30"), QStringLiteral("--seed"), QStringLiteral("7")}));
    ASSERT_TRUE(sim.started());
    RawProbeLink link(sim.ptyPath(), 115200);
    uint32_t previous = 0;
    uint32_t lowest = UINT32_MAX;
    uint32_t highest = 0;
    for (int number = 1; number <= 30; ++number) {
        const QByteArray reply = link.exchange(QByteArray("Z\0", 2) + char(number), 37);
        ASSERT_EQ(reply.size(), 37);
        const uint32_t time = U32AtPos(reply, 5);
        if (number > 1) {
            EXPECT_EQ(time - previous, static_cast<uint32_t>(kHour));
        }
        previous = time;
        ExpectPlausibleRecord(reply, 5);
        lowest = std::min(lowest, U32AtPos(reply, 11));
        highest = std::max(highest, U32AtPos(reply, 11));
    }
    EXPECT_LE(previous, PcProbeSeconds());
    EXPECT_GT(previous, PcProbeSeconds() - 2 * kHour);
    EXPECT_GT(highest, lowest + 20) << "the day shows no rhythm";

    const QByteArray beyond = link.exchange(QByteArray("Z\0\x1F", 3), 37);
    ASSERT_EQ(beyond.size(), 37);
    EXPECT_EQ(beyond.mid(4, 32), QByteArray(32, '\0'));
}

TEST(SimData, OlderProbeRecordCarriesTheConcentrationOfItsMethod)
{
    SimProcess sim(Args("kavor"));
    ASSERT_TRUE(sim.started());
    RawProbeLink link(sim.ptyPath(), 19200);
    for (int method : {0, 1}) {
        SCOPED_TRACE(method);
        const QByteArray user = QByteArray("u\x01\x2C\x3C\x00\x3C", 6) + char(method);
        ASSERT_EQ(link.exchange(user, 6).size(), 6);
        const QByteArray reply = ReplyFrameOf(link.exchange(QByteArray("Z\0\x05", 3), 34), 19200);
        ASSERT_EQ(reply.size(), 33);  // frame of 31, CRC, trailing zero
        EXPECT_GT(U32AtPos(reply, 4), 0u);
        EXPECT_GT(U32AtPos(reply, 8), 0u);
        EXPECT_GE(Int8AtPos(reply, 12), 18);
        EXPECT_EQ(ByteAtPos(reply, 31), static_cast<uint32_t>(method));
    }
}

TEST(SimData, SdBlocksHoldSixteenRecordsOrFiveSpectraAndEndAtTheCount)
{
    SimProcess sim(Args("meltika-sd", {QStringLiteral("--records"), QStringLiteral("20"), QStringLiteral("--spectra"),
                                       QStringLiteral("7")}));
    ASSERT_TRUE(sim.started());
    RawProbeLink link(sim.ptyPath(), 115200);

    const QByteArray first = link.exchange(QByteArray("Z\0\0\0\1", 5), 516);
    ASSERT_EQ(first.size(), 516);
    for (int slot = 0; slot < 16; ++slot)
        ExpectPlausibleRecord(first, 5 + 31 * slot);
    const QByteArray second = link.exchange(QByteArray("Z\0\0\0\2", 5), 516);
    ASSERT_EQ(second.size(), 516);
    EXPECT_EQ(U32AtPos(second, 5 + 31 * 3) - U32AtPos(first, 5 + 31 * 15), static_cast<uint32_t>(4 * kHour));
    EXPECT_EQ(second.mid(4 + 31 * 4, 511 - 31 * 4), QByteArray(511 - 31 * 4, '\0'));

    const QByteArray spectra = link.exchange(QByteArray("S\0\0\0\2", 5), 516);
    ASSERT_EQ(spectra.size(), 516);
    for (int slot = 0; slot < 2; ++slot) {
        const int p = 5 + 102 * slot;
        EXPECT_GT(U32AtPos(spectra, p), 0u);
        EXPECT_EQ(U16AtPos(spectra, p + 4), static_cast<uint32_t>(kHour));
        EXPECT_NEAR(PeakChannel(spectra, p + 6, 50, 68), 60, 2);
        EXPECT_NEAR(PeakChannel(spectra, p + 6, 70, 88), 77, 2);
    }
    EXPECT_EQ(spectra.mid(4 + 102 * 2, 511 - 102 * 2), QByteArray(511 - 102 * 2, '\0'));

    const QByteArray live = link.exchange(QByteArray("S\0\0\0\0", 5), 107);
    ASSERT_EQ(live.size(), 107);
    EXPECT_LE(U16AtPos(live, 9), static_cast<uint32_t>(kHour));
}

TEST(SimData, LiveValuesCountTheStoredItemsAndTellTheTime)
{
    SimProcess sim(Args("pelix-sd", {QStringLiteral("--records"), QStringLiteral("300"), QStringLiteral("--spectra"),
                                     QStringLiteral("9")}));
    ASSERT_TRUE(sim.started());
    RawProbeLink link(sim.ptyPath(), 115200);
    const QByteArray live = link.exchange("D", 66);
    ASSERT_EQ(live.size(), 66);
    EXPECT_NEAR(static_cast<double>(U32AtPos(live, 5)), static_cast<double>(PcProbeSeconds()), 5.0);
    EXPECT_GE(Int8AtPos(live, 9), 18);
    EXPECT_GT(U32AtPos(live, 11), 0u);
    EXPECT_EQ(U32AtPos(live, 48), 300u);
    EXPECT_EQ(U32AtPos(live, 54), 9u);
    EXPECT_GE(U16AtPos(live, 63), 3700u);
    EXPECT_LE(U16AtPos(live, 63), 4100u);

    SimProcess older(Args("kavor", {QStringLiteral("--records"), QStringLiteral("300")}));
    RawProbeLink slow(older.ptyPath(), 19200);
    const QByteArray slowLive = ReplyFrameOf(slow.exchange("D", 50), 19200);
    ASSERT_EQ(slowLive.size(), 49);
    EXPECT_EQ(U16AtPos(slowLive, 35), 300u);
    EXPECT_GE(U16AtPos(slowLive, 46), 3700u);
}

struct BlockCase {
    const char* preset;
    int baudRate;
    bool hvSwitch;
    bool gpsByte;
};

void PrintTo(const BlockCase& c, std::ostream* out)
{
    *out << c.preset;
}

class SimParameterTest : public ::testing::TestWithParam<BlockCase> {};

TEST_P(SimParameterTest, BlocksReadBackWhatWasWritten)
{
    const BlockCase& c = GetParam();
    SimProcess sim(Args(c.preset));
    ASSERT_TRUE(sim.started());
    RawProbeLink link(sim.ptyPath(), c.baudRate);
    const bool slow = c.baudRate == 19200;
    const int d = slow ? 4 : 5;  // first data position

    const QByteArray service = QByteArray("w\x0B\x16\x21\x07\xD0\x08\x34\x01\xF4\x96\x05", 12) + (c.hvSwitch ? "V" : "");
    ASSERT_EQ(link.exchange(service, slow ? 6 : 5).size(), slow ? 6 : 5);
    const int serviceLength = (slow ? 17 : 16) + (c.hvSwitch ? 1 : 0);
    const QByteArray readService = ReplyFrameOf(link.exchange("W", serviceLength), c.baudRate);
    EXPECT_EQ(readService.mid(d - 1, 11 + (c.hvSwitch ? 1 : 0)), service.mid(1));

    const QByteArray user = QByteArray("u\x02\x58\x0F\x00\x78\x01", 7) + (c.gpsByte ? QByteArray(1, '\x03') : QByteArray());
    ASSERT_EQ(link.exchange(user, slow ? 6 : 5).size(), slow ? 6 : 5);
    const int userLength = (slow ? 12 : 11) + (c.gpsByte ? 1 : 0);
    const QByteArray readUser = ReplyFrameOf(link.exchange("U", userLength), c.baudRate);
    EXPECT_EQ(readUser.mid(d - 1, 6 + (c.gpsByte ? 1 : 0)), user.mid(1));
    // The alarm limit is one value in the probe: u changed what W reports.
    EXPECT_EQ(U16AtPos(ReplyFrameOf(link.exchange("W", serviceLength), c.baudRate), d + 7), 0x0258u);
}

INSTANTIATE_TEST_SUITE_P(Models, SimParameterTest,
    ::testing::Values(BlockCase{"kavor", 19200, false, false}, BlockCase{"kavor9t", 115200, true, false},
                      BlockCase{"torven-gps", 115200, true, true}),
    [](const auto& info) {
        std::string name = info.param.preset;
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

struct ClockCase {
    const char* preset;
    int baudRate;
    bool twoByteT;
    int timePosition;
    int replyLength;
};

void PrintTo(const ClockCase& c, std::ostream* out)
{
    *out << c.preset;
}

class SimClockTest : public ::testing::TestWithParam<ClockCase> {};

TEST_P(SimClockTest, TimeSetWithLowerTIsReadAtTheModelsPosition)
{
    const ClockCase& c = GetParam();
    SimProcess sim(Args(c.preset));
    ASSERT_TRUE(sim.started());
    RawProbeLink link(sim.ptyPath(), c.baudRate);
    const uint32_t target = 700000000;  // March 2022
    const QByteArray set = QByteArray("t", 1) + QByteArray("\x29\xB9\x27\x00", 4);
    ASSERT_EQ(link.exchange(set, c.baudRate == 19200 ? 6 : 5).size(), c.baudRate == 19200 ? 6 : 5);
    const QByteArray reply = link.exchange("T", c.replyLength, c.twoByteT);
    ASSERT_EQ(reply.size(), c.replyLength);
    const uint32_t read = U32AtPos(ReplyFrameOf(reply, c.baudRate), c.timePosition);
    EXPECT_GE(read, target);
    EXPECT_LE(read, target + 5);
}

INSTANTIATE_TEST_SUITE_P(Models, SimClockTest,
    ::testing::Values(ClockCase{"kavor", 19200, false, 4, 17}, ClockCase{"kavor9t", 115200, true, 5, 16},
                      ClockCase{"torven-gps", 115200, false, 4, 17}),
    [](const auto& info) {
        std::string name = info.param.preset;
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

TEST(SimData, SerialAndDeletionCommandsChangeTheProbe)
{
    SimProcess sim(Args("zimov"));
    ASSERT_TRUE(sim.started());
    RawProbeLink link(sim.ptyPath(), 115200);
    ASSERT_EQ(link.exchange(QByteArray("vNEW7\0\0\0\0\0\0", 11), 5).size(), 5);
    EXPECT_EQ(link.exchange("V", 15).mid(4, 10), QByteArray("NEW7\0\0\0\0\0\0", 10));

    QString state;
    ASSERT_TRUE(sim.control(QStringLiteral("state"), &state));
    EXPECT_EQ(state, QStringLiteral("ok records=120 spectra=12 mode=normal baud=115200"));
    ASSERT_EQ(link.exchange("NZ", 5).size(), 5);
    EXPECT_EQ(U32AtPos(link.exchange("D", 66), 48), 0u);
    ASSERT_EQ(link.exchange("NS", 5).size(), 5);
    ASSERT_TRUE(sim.control(QStringLiteral("state"), &state));
    EXPECT_EQ(state, QStringLiteral("ok records=0 spectra=0 mode=normal baud=115200"));
}

}  // namespace
}  // namespace kestrel::test
