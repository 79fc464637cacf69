// With --adapter-latency the simulated probe's replies pass through a USB
// serial adapter that holds bytes until a packet fills or its latency timer
// runs out: replies come whole, and none sooner than the timer.

#include "raw_probe_link.h"
#include "support/sim_process.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace kestrel::test {
namespace {

constexpr int kLatencyMs = 60;

struct AdaptedRead {
    const char* preset;
    int baudRate;
    QByteArray body;
    qsizetype replyBytes;
    bool pace;
};

void PrintTo(const AdaptedRead& c, std::ostream* out)
{
    *out << c.preset << (c.pace ? " paced" : "");
}

class SimAdapterTest : public ::testing::TestWithParam<AdaptedRead> {};

// The clock starts before the request is written, so a slow test only
// loosens the bound, never breaks it.
TEST_P(SimAdapterTest, AReplyComesWholeAndNoSoonerThanTheLatency)
{
    const AdaptedRead& c = GetParam();
    QStringList args{QStringLiteral("--preset"), QString::fromLatin1(c.preset), QStringLiteral("--adapter-latency"),
                     QString::number(kLatencyMs)};
    if (c.pace)
        args << QStringLiteral("--pace");
    SimProcess sim(args);
    ASSERT_TRUE(sim.started());
    RawProbeLink link(sim.ptyPath(), c.baudRate);
    ASSERT_TRUE(link.isOpen());
    QElapsedTimer clock;
    clock.start();
    const QByteArray reply = link.exchange(c.body, c.replyBytes);
    const qint64 elapsedMs = clock.elapsed();
    ASSERT_EQ(reply.size(), c.replyBytes);
    EXPECT_TRUE(ReplyCheckPasses(ReplyFrameOf(reply, c.baudRate), c.baudRate));
    EXPECT_GE(elapsedMs, kLatencyMs);
    EXPECT_TRUE(link.receive(1, kSilenceMs).isEmpty());  // nothing held back for later
}

// V fits one packet; an SD block of 516 bytes fills eight, and its last 20
// bytes wait for the timer.
INSTANTIATE_TEST_SUITE_P(ShortAndLong, SimAdapterTest,
                         ::testing::Values(AdaptedRead{"kavor", 19200, QByteArray("V"), 16, false},
                                           AdaptedRead{"kavor", 19200, QByteArray("V"), 16, true},
                                           AdaptedRead{"meltika-sd", 115200, QByteArray("Z\0\0\0\1", 5), 516, true}));

}  // namespace
}  // namespace kestrel::test
