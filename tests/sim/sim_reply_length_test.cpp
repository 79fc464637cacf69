// Every reply has exactly the length of the program's command table for the
// speed and the model, and passes its check: the program takes replies by
// their length alone.

#include "raw_probe_link.h"
#include "support/sim_process.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kestrel::test {
namespace {

struct LengthCase {
    const char* name;
    QStringList args;
    int baudRate;
    bool hvSwitch;   // w carries the HV letter
    bool gpsByte;    // u carries the GPS byte
    bool sdCard;     // Z and S take a four-byte block number
    bool twoByteT;   // T goes with a two-byte length field
    // code=length, in an order that leaves the bootloader commands last
    const char* lengths;
};

QByteArray BodyFor(const QString& code, const LengthCase& c)
{
    const QByteArray number = c.sdCard ? QByteArray("\0\0\0\1", 4) : QByteArray("\0\1", 2);
    if (code == QLatin1String("v"))
        return QByteArray("vNEW\0\0\0\0\0\0\0", 11);
    if (code == QLatin1String("t"))
        return QByteArray("t\x2A\x00\x00\x00", 5);
    if (code == QLatin1String("Z") || code == QLatin1String("S"))
        return code.toLatin1() + number;
    if (code == QLatin1String("S0"))
        return QByteArray("S\0\0\0\0", 5);
    if (code == QLatin1String("w"))
        return QByteArray("w\x0A\x14\x1E\x03\xE8\x03\xE8\x01\x2C\x64\x0A", 12) + (c.hvSwitch ? "Z" : "");
    if (code == QLatin1String("u"))
        return QByteArray("u\x01\x2C\x3C\x00\x3C\x00", 7) + (c.gpsByte ? QByteArray(1, '\x02') : QByteArray());
    if (code == QLatin1String("P"))
        return QByteArray("P\x00\x80", 3) + QByteArray(128, '\x5A');
    return code.toLatin1();
}

void PrintTo(const LengthCase& c, std::ostream* out)
{
    *out << c.name;
}

class SimReplyLengthTest : public ::testing::TestWithParam<LengthCase> {};

TEST_P(SimReplyLengthTest, EveryCommandAnswersWithTheTableLength)
{
    const LengthCase& c = GetParam();
    SimProcess sim(c.args);
    ASSERT_TRUE(sim.started());
    RawProbeLink link(sim.ptyPath(), c.baudRate);
    ASSERT_TRUE(link.isOpen());
    for (const QString& entry : QString::fromLatin1(c.lengths).split(QLatin1Char(' '))) {
        const QString code = entry.section(QLatin1Char('='), 0, 0);
        const int expected = entry.section(QLatin1Char('='), 1).toInt();
        SCOPED_TRACE(code.toStdString());
        const bool twoByteLength = code == QLatin1String("T") ? c.twoByteT : c.baudRate == 115200;
        const QByteArray reply = link.exchange(BodyFor(code, c), expected, twoByteLength);
        ASSERT_EQ(reply.size(), expected);
        EXPECT_TRUE(ReplyCheckPasses(ReplyFrameOf(reply, c.baudRate), c.baudRate));
        EXPECT_EQ(reply.at(c.baudRate == 19200 ? 1 : 0), '@');
    }
    // Nothing beyond the table lengths was sent.
    EXPECT_TRUE(link.receive(1, 0).isEmpty());
}

QStringList Preset(const char* name)
{
    return {QStringLiteral("--preset"), QString::fromLatin1(name)};
}

INSTANTIATE_TEST_SUITE_P(Models, SimReplyLengthTest,
    ::testing::Values(
        LengthCase{"kavor", Preset("kavor"), 19200, false, false, false, false,
                   "C=26 V=16 v=6 D=50 T=17 t=6 Z=34 S=108 W=17 w=6 U=12 u=6 NT=5 NV=6 NI=6 NS=6 NZ=6 B=5 P=5 R=5"},
        LengthCase{"kavor_hv_firmware", Preset("kavor") << QStringLiteral("--firmware") << QStringLiteral("B04"), 19200,
                   true, false, false, false, "W=18 w=6"},
        LengthCase{"kavor9t", Preset("kavor9t"), 115200, true, false, false, true,
                   "C=25 V=15 v=5 D=66 T=16 t=5 Z=37 S=107 W=17 w=5 U=11 u=5 NT=5 NV=5 NI=5 NS=5 NZ=5 B=6 P=6 R=6"},
        LengthCase{"torven_gps", Preset("torven-gps"), 115200, true, true, false, false,
                   "C=25 D=66 T=17 Z=37 S=107 W=17 w=5 U=12 u=5 NZ=5 B=6 P=6 R=6"},
        LengthCase{"torven_b11", Preset("torven-gps") << QStringLiteral("--firmware") << QStringLiteral("B11"), 115200,
                   true, false, false, false, "U=11 u=5"},
        LengthCase{"zimov", Preset("zimov"), 115200, true, false, false, false, "D=66 T=17 Z=37 S=107 W=17 U=11 NT=5"},
        LengthCase{"meltika", Preset("meltika-sd"), 115200, true, false, true, false,
                   "D=66 T=17 Z=516 S=516 S0=107 W=17 U=11 NT=5 NV=5 NI=5 NS=5 NZ=5 B=6 P=6 R=6"},
        LengthCase{"pelix", Preset("pelix-sd"), 115200, true, false, true, false,
                   "Z=516 S=516 S0=107 W=17 NT=10 NV=10 NI=10 NS=10 NZ=10 v=5"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestrel::test
