// The settings tab's entry, read and write sequences against the simulated probe.
#include "config/probe_session.h"
#include "support/qt_printers.h"

#include "config/settings_tab.h"
#include "shell/string_table.h"
#include "shell/text_helpers.h"

#include <functional>

#include <gtest/gtest.h>

using namespace kestrel;
using namespace kestrel::test;

namespace {

const QString kReadUser = QStringLiteral("Reading of user parameters.");
// Compared exactly as announced, lower-case first letter included.
const QString kWriteUser = QStringLiteral("writing of user parameters.");
const QString kReadClock = QStringLiteral("Read real time.");
const QString kWriteClock = QStringLiteral("writing of real time.");

// The fixed PC time behind every PC clock field and the clock write.
const QDateTime kPcNow(QDate(2024, 3, 5), QTime(10, 20, 30));

class SettingsTab : public ::testing::Test {
protected:
    void Connect(const QString& preset, const QStringList& more = {})
    {
        probe = ConnectedProbe(Preset(preset, more));
        ASSERT_TRUE(probe);
    }
    // Clears the status lines first, so Sent() covers only the entry sequence.
    bool Enter()
    {
        probe->frontend.linkStatusLines.clear();
        return EnterSettingsTab(probe->link, view, pc);
    }
    // Always answers yes to the write's question; WriteAnsweredNoSendsNothing calls WriteSettings
    // directly to leave the queue empty.
    SettingsWriteOutcome Write()
    {
        probe->frontend.linkStatusLines.clear();
        probe->frontend.answers.enqueue(true);
        return WriteSettings(probe->link, view, pc);
    }
    QStringList Sent() const { return SentActions(probe->frontend); }

    // A bias of -60 is what makes the tab show UTC + 01:00.
    FixedPcClock pc{kPcNow, -60, QStringLiteral("Central Europe Standard Time")};
    std::unique_ptr<LinkFixture> probe;
    SettingsTabView view;
};

// On kavor, entry reads the user block and then the clock, shows the method options and fills both
// clocks. The probe clock comes from the simulated ProbeTime; the PC clock is kPcNow turned into
// probe time. The link is left not busy.
TEST_F(SettingsTab, EntryAt19200ShowsTheMethodAndReadsTheClock)
{
    Connect(QStringLiteral("kavor"));
    ASSERT_TRUE(Enter());
    EXPECT_EQ(Sent(), (QStringList{kReadUser, kReadClock}));
    EXPECT_TRUE(view.methodVisible);
    EXPECT_TRUE(view.optionA);
    EXPECT_FALSE(view.optionAC);
    EXPECT_EQ(view.alarmLimitText, QStringLiteral("300"));
    EXPECT_EQ(view.recordIntervalText, QStringLiteral("60"));
    EXPECT_EQ(view.spectrumIntervalText, QStringLiteral("60"));
    EXPECT_GT(probe->state.ProbeTime, 0);
    EXPECT_EQ(view.probeClockText, FormatProbeTime(probe->state.ProbeTime));
    EXPECT_EQ(view.pcClockText, FormatProbeTime(DateTimeToProbeTime(kPcNow)));
    EXPECT_EQ(view.utcOffsetText, QStringLiteral("UTC + 01:00"));
    EXPECT_EQ(view.zoneNameText, QStringLiteral("Central Europe Standard Time"));
    EXPECT_FALSE(view.gpsEnabled);
    EXPECT_FALSE(probe->state.LinkBusy);
}

// On zimov only the user block is read, the method is hidden and no probe clock is shown. The
// hidden optionAC keeps the true it had before entry.
TEST_F(SettingsTab, EntryAt115200HidesTheMethodAndReadsNoClock)
{
    Connect(QStringLiteral("zimov"));
    view.optionAC = true;  // what the options showed before
    ASSERT_TRUE(Enter());
    EXPECT_EQ(Sent(), QStringList{kReadUser});
    EXPECT_FALSE(view.methodVisible);
    EXPECT_TRUE(view.optionAC);
    EXPECT_TRUE(view.probeClockText.isEmpty());
    EXPECT_EQ(view.alarmLimitText, QStringLiteral("300"));
}

// A failed command leaves CommandOk at 0. Entry then returns false, sends nothing and shows ? in
// the number fields. The PC clock is still shown, since it needs no probe.
TEST_F(SettingsTab, EntryAfterAFailedCommandShowsQuestionMarksAndSendsNothing)
{
    Connect(QStringLiteral("kavor"));
    ASSERT_FALSE(probe->link.ProbeCommand(QStringLiteral("no such command")).Ok());
    EXPECT_EQ(probe->state.CommandOk, 0);
    EXPECT_FALSE(Enter());
    EXPECT_TRUE(Sent().isEmpty());
    EXPECT_EQ(view.alarmLimitText, QStringLiteral("?"));
    EXPECT_EQ(view.recordIntervalText, QStringLiteral("?"));
    EXPECT_EQ(view.spectrumIntervalText, QStringLiteral("?"));
    EXPECT_EQ(view.pcClockText, FormatProbeTime(DateTimeToProbeTime(kPcNow)));
}

// The write limits the fields as typed values are limited, asks once, then sends the user block
// and the clock in that order. The probe clock shows ? until read again. The simulated
// RealTimeText equals the PC clock text the tab showed.
TEST_F(SettingsTab, WriteLimitsTheFieldsThenSetsTheProbeClockFromThePc)
{
    Connect(QStringLiteral("kavor"));
    ASSERT_TRUE(Enter());
    view.alarmLimitText = QStringLiteral("70000");
    view.recordIntervalText.clear();
    view.spectrumIntervalText = QStringLiteral("800");
    view.optionA = false;
    view.optionAC = true;

    const SettingsWriteOutcome outcome = Write();
    EXPECT_TRUE(outcome.confirmed && outcome.userBlockOk && outcome.clockOk);
    EXPECT_EQ(probe->frontend.questions.last(), QStringLiteral("kestrelGAUGE: ") + LocalText(70, 1));
    EXPECT_EQ(Sent(), (QStringList{kWriteUser, kWriteClock}));
    EXPECT_EQ(view.alarmLimitText, QStringLiteral("65534"));
    EXPECT_EQ(view.recordIntervalText, QStringLiteral("1"));
    EXPECT_EQ(view.spectrumIntervalText, QStringLiteral("720"));
    EXPECT_EQ(view.probeClockText, QStringLiteral("?"));
    EXPECT_EQ(probe->state.RealTimeText, view.pcClockText);

    // what the probe holds now
    SettingsTabView reread;
    ASSERT_TRUE(EnterSettingsTab(probe->link, reread, pc));
    EXPECT_EQ(reread.alarmLimitText, QStringLiteral("65534"));
    EXPECT_EQ(reread.recordIntervalText, QStringLiteral("1"));
    EXPECT_EQ(reread.spectrumIntervalText, QStringLiteral("720"));
    EXPECT_TRUE(reread.optionAC);
    // The reread clock is at or after the written time and less than 60 past it, allowing for the
    // simulated clock running on between write and reread.
    const double written = DateTimeToProbeTime(kPcNow);
    EXPECT_GE(probe->state.ProbeTime, written);
    EXPECT_LT(probe->state.ProbeTime, written + 60);
}

// The probe may hold values the fields cannot: entering the tab and Load
// show them limited as a typed value would be, while the probe keeps its own.
TEST_F(SettingsTab, ValuesBeyondTheFieldsLimitsAreShownAtTheLimit)
{
    // The simulated state is given values outside the fields' limits, and the raw command u must
    // succeed before either read runs.
    Connect(QStringLiteral("kavor"));
    probe->state.AlarmLimit = 65535;
    probe->state.RecordPeriod = 0;
    probe->state.SpectrumPeriod = 800;
    ASSERT_TRUE(probe->Send(QStringLiteral("u")));
    // Tab entry and ReadSettings both run against the same probe; view is reset before each, so
    // each must fill the fields itself.
    const std::function<bool()> reads[] = {[this] { return Enter(); },
                                           [this] { return ReadSettings(probe->link, view, pc); }};
    for (const auto& read : reads) {
        view = {};
        ASSERT_TRUE(read());
        // The probe keeps its 800 while the field shows 720.
        EXPECT_EQ(probe->state.SpectrumPeriod, 800);
        EXPECT_EQ(view.alarmLimitText, QStringLiteral("65534"));
        EXPECT_EQ(view.recordIntervalText, QStringLiteral("1"));
        EXPECT_EQ(view.spectrumIntervalText, QStringLiteral("720"));
    }
}

// With no answer queued the write is not confirmed: nothing is sent, the field keeps 70000
// unlimited, and the probe keeps 300.
TEST_F(SettingsTab, WriteAnsweredNoSendsNothing)
{
    Connect(QStringLiteral("kavor"));
    ASSERT_TRUE(Enter());
    view.alarmLimitText = QStringLiteral("70000");
    probe->frontend.linkStatusLines.clear();
    const SettingsWriteOutcome outcome = WriteSettings(probe->link, view, pc);
    EXPECT_FALSE(outcome.confirmed);
    EXPECT_TRUE(Sent().isEmpty());
    EXPECT_EQ(view.alarmLimitText, QStringLiteral("70000"));
    EXPECT_EQ(probe->state.AlarmLimit, 300);
}

// On torven-gps GPS is enabled and starts unticked at entry 12. Ticking entry 13 writes code 14.
TEST_F(SettingsTab, GpsOnAtUtcPlusOneIsCode14AndReadsBackAsEntry13)
{
    Connect(QStringLiteral("torven-gps"));  // TORVEN, firmware B12
    ASSERT_TRUE(Enter());
    EXPECT_TRUE(view.gpsEnabled);
    EXPECT_FALSE(view.gpsTicked);
    EXPECT_EQ(view.utcIndex, 12);

    view.gpsTicked = true;
    view.utcIndex = 13;
    ASSERT_TRUE(Write().userBlockOk);
    EXPECT_EQ(probe->state.GpsSetting, 14);

    SettingsTabView reread;
    // Starting the reread at index 0 proves the 13 read back comes from the probe.
    reread.utcIndex = 0;
    ASSERT_TRUE(EnterSettingsTab(probe->link, reread, pc));
    EXPECT_EQ(probe->state.GpsSetting, 14);
    EXPECT_TRUE(reread.gpsTicked);
    EXPECT_EQ(reread.utcIndex, 13);

    // Unticking writes code 0, which reads back unticked at the zero entry 12.
    reread.gpsTicked = false;
    view = reread;
    ASSERT_TRUE(Write().userBlockOk);
    ASSERT_TRUE(EnterSettingsTab(probe->link, reread, pc));
    EXPECT_EQ(probe->state.GpsSetting, 0);
    EXPECT_FALSE(reread.gpsTicked);
    EXPECT_EQ(reread.utcIndex, 12);
}

// The simulated probe takes a user block only in its own length, so a GPS
// byte sent to a B11 probe would make the write fail.
TEST_F(SettingsTab, AB11ProbeKeepsGpsDisabledAndGetsNoGpsByte)
{
    // Extra simulator arguments make this probe B11. GPS stays disabled in the view, yet the write
    // succeeds, which per the simulator rule above means no GPS byte went with the block.
    Connect(QStringLiteral("torven-gps"), {QStringLiteral("--firmware"), QStringLiteral("B11")});
    ASSERT_TRUE(Enter());
    EXPECT_FALSE(view.gpsEnabled);
    view.gpsTicked = true;
    view.utcIndex = 13;
    const SettingsWriteOutcome outcome = Write();
    EXPECT_TRUE(outcome.userBlockOk);
    EXPECT_EQ(probe->state.GpsSetting, 14);  // computed all the same, not sent
    SettingsTabView reread;
    ASSERT_TRUE(EnterSettingsTab(probe->link, reread, pc));
    EXPECT_FALSE(reread.gpsEnabled);
}

// ReadSettings on zimov takes the probe clock from the live data command instead of a clock read.
// Entry on the same preset reads no clock.
TEST_F(SettingsTab, LoadButtonReadsTheClockFromTheLiveData)
{
    Connect(QStringLiteral("zimov"));
    ASSERT_TRUE(ReadSettings(probe->link, view, pc));
    EXPECT_EQ(Sent(), (QStringList{kReadUser, QStringLiteral("Actual data.")}));
    EXPECT_GT(probe->state.ProbeTime, 0);
    EXPECT_EQ(view.probeClockText, FormatProbeTime(probe->state.ProbeTime));
    EXPECT_EQ(view.utcOffsetText, QStringLiteral("UTC + 01:00"));
}

// With no answer queued the question is declined and nothing is sent. Its prefix is "?: ", not the
// write questions' prefix. After a yes exactly one initialisation command goes out.
TEST_F(SettingsTab, InitialisationIsSentOnlyAfterYes)
{
    Connect(QStringLiteral("kavor"));
    EXPECT_FALSE(InitialiseMeasurement(probe->link));
    EXPECT_TRUE(Sent().isEmpty());
    EXPECT_EQ(probe->frontend.questions.last(), QStringLiteral("?: ") + LocalText(74, 1));

    probe->frontend.answers.enqueue(true);
    EXPECT_TRUE(InitialiseMeasurement(probe->link));
    EXPECT_EQ(Sent(), QStringList{QStringLiteral("Initialization of measurement.")});
}

}  // namespace
