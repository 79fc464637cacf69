// Replies that come late or twice, as the live cycle meets them: every
// reply taken must be the answer to the request just sent.
#include "support/link_fixture.h"

#include "shell/text_helpers.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

using namespace kestrel;
using namespace kestrel::test;

namespace {

struct Case {
    const char* preset;
    const char* fault;  // "late" or "dup"
    const char* code;   // the command whose reply it hits
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.preset << ' ' << c.fault << ' ' << c.code;
}

class ReplyBelongs : public ::testing::TestWithParam<Case> {};

// Ticks of the live cycle (V then D, as many as it takes) after one faulty
// reply: no tick may see another serial number or other counts, and once the
// fault has passed the ticks succeed again.
TEST_P(ReplyBelongs, LiveTicksNeverTakeOneReplyForAnother)
{
    const Case& c = GetParam();
    LinkFixture f(Preset(QString::fromLatin1(c.preset)));
    ASSERT_TRUE(f.Detect());
    ASSERT_TRUE(f.Send(QStringLiteral("V")) && f.Send(QStringLiteral("D")));
    const QByteArray serial = TrimTrailingNuls(f.state.ProbeSerial);
    const auto records = f.state.RecordCount;
    const auto spectra = f.state.SpectrumCount;
    ASSERT_TRUE(f.sim.control(QStringLiteral("fault %1 %2 1").arg(QLatin1String(c.fault), QLatin1String(c.code))));

    // Ticks back to back, until a late reply has long arrived and two ticks
    // in a row have gone well (a search after a spoiled reply may come between).
    constexpr int kMinTicks = 8;
    constexpr int kMaxTicks = 40;
    constexpr qint64 kPastLateMs = 2500;
    QElapsedTimer clock;
    clock.start();
    QList<bool> good;
    const auto recovered = [&] { return good.size() >= 2 && good.at(good.size() - 1) && good.at(good.size() - 2); };
    while (good.size() < kMaxTicks && (good.size() < kMinTicks || clock.elapsed() < kPastLateMs || !recovered())) {
        const int tick = static_cast<int>(good.size());
        const bool v = f.Send(QStringLiteral("V"));
        if (v) {
            EXPECT_EQ(TrimTrailingNuls(f.state.ProbeSerial), serial) << "tick " << tick;
        }
        const bool d = v && f.Send(QStringLiteral("D"));
        if (d) {
            EXPECT_EQ(f.state.RecordCount, records) << "tick " << tick;
            EXPECT_EQ(f.state.SpectrumCount, spectra) << "tick " << tick;
        }
        good << (v && d);
    }
    // once the fault has passed, the link is clean again
    EXPECT_TRUE(recovered()) << good.count(false) << " bad ticks";
}

// The stray reply has come in full and waits in the input when the next tick
// asks: it must not be taken for the answer, nor cost that tick.
TEST_P(ReplyBelongs, AStrayReplyWaitingInTheInputIsNotTheNextAnswer)
{
    const Case& c = GetParam();
    LinkFixture f(Preset(QString::fromLatin1(c.preset)));
    ASSERT_TRUE(f.Detect());
    ASSERT_TRUE(f.Send(QStringLiteral("V")) && f.Send(QStringLiteral("D")));
    const QByteArray serial = TrimTrailingNuls(f.state.ProbeSerial);
    ASSERT_TRUE(f.sim.control(QStringLiteral("fault %1 %2 1").arg(QLatin1String(c.fault), QLatin1String(c.code))));

    const QString first = QString::fromLatin1(c.code);
    const QString second = first == QLatin1String("V") ? QStringLiteral("D") : QStringLiteral("V");
    f.Send(first);  // a late reply leaves this one unanswered; a repeated one answers it
    f.comm.WaitForData(f.state.ComPort, 5000);  // woken by the stray copy coming in

    EXPECT_TRUE(f.Send(second)) << f.state.ReplyText.toStdString();
    EXPECT_TRUE(f.Send(first)) << f.state.ReplyText.toStdString();
    EXPECT_EQ(TrimTrailingNuls(f.state.ProbeSerial), serial);
}

INSTANTIATE_TEST_SUITE_P(LateAndRepeated, ReplyBelongs,
    ::testing::Values(Case{"kavor", "late", "D"}, Case{"kavor", "dup", "D"}, Case{"kavor", "late", "V"},
                      Case{"kavor", "dup", "V"}, Case{"meltika-sd", "late", "D"}, Case{"meltika-sd", "dup", "D"},
                      Case{"meltika-sd", "late", "V"}, Case{"meltika-sd", "dup", "V"}),
    [](const auto& info) {
        return std::string(info.param.preset == std::string("kavor") ? "At19200" : "At115200")
            + (info.param.fault == std::string("late") ? "Late" : "Repeated") + info.param.code;
    });

}  // namespace
