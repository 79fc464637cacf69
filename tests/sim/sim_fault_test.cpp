// Faults the simulated probe commits on request, for the program's error paths.

#include "raw_probe_link.h"
#include "support/sim_process.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <algorithm>

namespace kestrel::test {
namespace {

QStringList Args(const char* preset, const QStringList& more = {})
{
    return QStringList{QStringLiteral("--preset"), QString::fromLatin1(preset)} + more;
}

struct FaultSpeed {
    const char* preset;
    int baudRate;
};

void PrintTo(const FaultSpeed& c, std::ostream* out)
{
    *out << c.preset;
}

class SimDeliveryFaultTest : public ::testing::TestWithParam<FaultSpeed> {};

TEST_P(SimDeliveryFaultTest, FaultsShapeTheBytesOfTheNextReply)
{
    const FaultSpeed& c = GetParam();
    SimProcess sim(Args(c.preset));
    ASSERT_TRUE(sim.started());
    RawProbeLink link(sim.ptyPath(), c.baudRate);
    const qsizetype length = c.baudRate == 19200 ? 16 : 15;
    const QByteArray clean = link.exchange("V", length);
    ASSERT_EQ(clean.size(), length);

    ASSERT_TRUE(sim.control(QStringLiteral("fault split V")));
    EXPECT_EQ(link.exchange("V", length), clean);

    ASSERT_TRUE(sim.control(QStringLiteral("fault stray")));
    const QByteArray stray = link.exchange("V", length + 3);
    EXPECT_FALSE(stray.left(3).contains('@'));
    EXPECT_EQ(stray.mid(3), clean);

    ASSERT_TRUE(sim.control(QStringLiteral("fault extra V")));
    const QByteArray extra = link.exchange("V", length + 2);
    EXPECT_EQ(extra.size(), length + 2);
    EXPECT_EQ(extra.left(length), clean);

    ASSERT_TRUE(sim.control(QStringLiteral("fault badcheck V")));
    const QByteArray spoiled = link.exchange("V", length);
    ASSERT_EQ(spoiled.size(), length);
    EXPECT_NE(spoiled, clean);
    EXPECT_FALSE(ReplyCheckPasses(ReplyFrameOf(spoiled, c.baudRate), c.baudRate));

    ASSERT_TRUE(sim.control(QStringLiteral("fault partial")));
    EXPECT_EQ(link.exchange("V", length / 2), clean.left(length / 2));
    // The rest never comes: the next reply starts clean.
    EXPECT_EQ(link.exchange("V", length), clean);
}

INSTANTIATE_TEST_SUITE_P(Speeds, SimDeliveryFaultTest,
    ::testing::Values(FaultSpeed{"kavor", 19200}, FaultSpeed{"zimov", 115200}),
    [](const auto& info) { return std::string(info.param.preset); });

TEST(SimFaults, NoReplySilencesOnlyTheNextRequestWithItsCode)
{
    SimProcess sim(Args("zimov"));
    ASSERT_TRUE(sim.started());
    RawProbeLink link(sim.ptyPath(), 115200);
    ASSERT_TRUE(sim.control(QStringLiteral("fault noreply D")));
    EXPECT_EQ(link.exchange("C", 25).size(), 25);
    EXPECT_TRUE(link.exchange("D", 1, kSilenceMs).isEmpty());
    EXPECT_EQ(link.exchange("D", 66).size(), 66);
}

TEST(SimFaults, SdFailSilencesOnlyBlockReadsFromBlockOne)
{
    SimProcess sim(Args("meltika-sd"));
    ASSERT_TRUE(sim.started());
    RawProbeLink link(sim.ptyPath(), 115200);
    ASSERT_TRUE(sim.control(QStringLiteral("fault sdfail")));
    EXPECT_EQ(link.exchange(QByteArray("S\0\0\0\0", 5), 107).size(), 107);
    EXPECT_EQ(link.exchange("D", 66).size(), 66);
    EXPECT_TRUE(link.exchange(QByteArray("Z\0\0\0\1", 5), 1, kSilenceMs).isEmpty());
    EXPECT_EQ(link.exchange(QByteArray("Z\0\0\0\1", 5), 516).size(), 516);
}

TEST(SimFaults, NumberedFaultsHitTheNthAnsweredRequest)
{
    SimProcess sim(Args("kavor9t", {QStringLiteral("--fault"), QStringLiteral("badcheck:2"), QStringLiteral("--fault"),
                                    QStringLiteral("extra:3")}));
    ASSERT_TRUE(sim.started());
    RawProbeLink link(sim.ptyPath(), 115200);
    QByteArray badSum = RequestBytes("C", 115200, true);
    badSum[4] = 0;
    link.send(badSum);  // not answered, so not counted
    const QByteArray first = link.exchange("C", 25);
    EXPECT_TRUE(ReplyCheckPasses(first, 115200));
    EXPECT_FALSE(ReplyCheckPasses(link.exchange("C", 25), 115200));
    EXPECT_EQ(link.exchange("C", 27).left(25), first);
    EXPECT_EQ(link.exchange("C", 25), first);
}

TEST(SimFaults, ControlRefusesBadLinesAndClearDropsPendingFaults)
{
    SimProcess sim(Args("zimov"));
    ASSERT_TRUE(sim.started());
    QString reply;
    for (const char* line : {"fault bogus", "fault noreply D 0", "fault", "state now", "frobnicate"}) {
        SCOPED_TRACE(line);
        EXPECT_FALSE(sim.control(QString::fromLatin1(line), &reply));
        EXPECT_TRUE(reply.startsWith(QLatin1String("error")));
    }
    ASSERT_TRUE(sim.control(QStringLiteral("fault badcheck * 2")));
    ASSERT_TRUE(sim.control(QStringLiteral("clear")));
    RawProbeLink link(sim.ptyPath(), 115200);
    EXPECT_TRUE(ReplyCheckPasses(link.exchange("C", 25), 115200));
}

TEST(SimFaults, PacedRepliesTakeAtLeastTheirTimeOnTheLine)
{
    SimProcess sim(Args("kavor", {QStringLiteral("--pace")}));
    ASSERT_TRUE(sim.started());
    RawProbeLink link(sim.ptyPath(), 19200);
    QElapsedTimer clock;
    clock.start();
    const QByteArray spectrum = link.exchange(QByteArray("S\0\1", 3), 108);
    const qint64 elapsedMs = clock.elapsed();
    ASSERT_EQ(spectrum.size(), 108);
    EXPECT_TRUE(ReplyCheckPasses(ReplyFrameOf(spectrum, 19200), 19200));
    EXPECT_GE(elapsedMs, 108 * 10 * 1000 / 19200);  // 10 bits a byte
}

}  // namespace
}  // namespace kestrel::test
