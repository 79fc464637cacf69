// With --pace the simulated probe is the wire: no reply byte may reach the
// program before the request and every byte before it have had their time
// on the line at 10 bits a byte.

#include "raw_probe_link.h"
#include "support/sim_process.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace kestrel::test {
namespace {

struct PacedRead {
    const char* preset;
    int baudRate;
    QByteArray body;
    qsizetype replyBytes;
};

void PrintTo(const PacedRead& c, std::ostream* out)
{
    *out << c.preset;
}

class SimPacingTest : public ::testing::TestWithParam<PacedRead> {};

// The clock starts before the request is written, so a late observation only
// loosens the bound: the test cannot fail by being slow itself.
TEST_P(SimPacingTest, NoReplyByteArrivesBeforeItsTimeOnTheLine)
{
    const PacedRead& c = GetParam();
    SimProcess sim(QStringList{QStringLiteral("--preset"), QString::fromLatin1(c.preset), QStringLiteral("--pace")});
    ASSERT_TRUE(sim.started());
    RawProbeLink link(sim.ptyPath(), c.baudRate);
    ASSERT_TRUE(link.isOpen());
    const QByteArray request = RequestBytes(c.body, c.baudRate, c.baudRate == 115200);
    QElapsedTimer clock;
    clock.start();
    link.send(request);
    QSerialPort& port = link.port();
    qsizetype received = 0;
    int chunks = 0;
    while (received < c.replyBytes) {
        ASSERT_TRUE(port.bytesAvailable() > 0 || port.waitForReadyRead(kReplyDeadlineMs))
            << "the reply stopped after " << received << " bytes";
        received += port.readAll().size();
        const qint64 lineBytes = clock.nsecsElapsed() * c.baudRate / 10'000'000'000LL;
        ASSERT_LE(request.size() + received, lineBytes) << "after " << received << " reply bytes";
        ++chunks;
    }
    EXPECT_EQ(received, c.replyBytes);
    EXPECT_GT(chunks, 1);  // paced, not handed over in one piece
}

INSTANTIATE_TEST_SUITE_P(BothSpeeds, SimPacingTest,
                         ::testing::Values(PacedRead{"kavor", 19200, QByteArray("S\0\1", 3), 108},
                                           PacedRead{"meltika-sd", 115200, QByteArray("Z\0\0\0\1", 5), 516}));

}  // namespace
}  // namespace kestrel::test
