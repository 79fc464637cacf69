#include "reply_fixture.h"

namespace kestrel::test {
namespace {

class ParameterReplies : public ReplyTest {
protected:
    void serviceBlock(int32_t baud, bool hvSwitch, char letter)
    {
        useProbe(baud, "KAVOR");
        state.HasHvSwitch = hvSwitch;
        startReply("W");
        const int base = baud == 19200 ? 4 : 5;
        put(base, Be(10, 1) + Be(20, 1) + Be(30, 1) + Be(1000, 2) + Be(2000, 2) + Be(300, 2) + Be(120, 1)
                      + Be(5, 1));
        if (hvSwitch)
            put(base + 11, QByteArray(1, letter));
        parse("W");
    }
};

const char* const kServiceLines = "\r\nTh_1 : 10\r\nTh_2 : 20\r\nTh_3 : 30\r\nCal.Factor A : 1000\r\n"
                                  "Cal.Factor AC : 2000\r\nSig.Limit : 300\r\nAmplifier : 120\r\nOff_Set : 5\r\n";

TEST_F(ParameterReplies, ServiceBlockWithoutSwitchKeepsTheCheckBox)
{
    state.HvSwitch = HvSwitchState::Unchecked;
    serviceBlock(19200, false, 'Z');
    EXPECT_EQ(state.CommandOk, 1);
    EXPECT_EQ(state.Threshold3, 30);
    EXPECT_EQ(state.CalFactorAC, 2000);
    EXPECT_EQ(state.Amplifier, 120);
    EXPECT_EQ(state.HvSwitch, HvSwitchState::Unchecked);
    EXPECT_EQ(frontend.console, QString::fromLatin1(kServiceLines) + "HV : OFF\r\n");
}

TEST_F(ParameterReplies, HvLetterSetsTheCheckBox)
{
    struct Case {
        HvSwitchState before;
        char letter;
        HvSwitchState after;
        const char* hvLine;
    };
    for (const Case& c : {Case{HvSwitchState::Grayed, 'Z', HvSwitchState::Checked, "HV : ON\r\n"},
                          Case{HvSwitchState::Checked, 'V', HvSwitchState::Unchecked, "HV : OFF\r\n"},
                          Case{HvSwitchState::Checked, 'X', HvSwitchState::Checked, "HV : ON\r\n"},
                          Case{HvSwitchState::Grayed, 'z', HvSwitchState::Grayed, ""}}) {
        state.HvSwitch = c.before;
        serviceBlock(115200, true, c.letter);
        EXPECT_EQ(state.HvSwitch, c.after) << c.letter;
        EXPECT_EQ(frontend.console, QString::fromLatin1(kServiceLines) + c.hvLine) << c.letter;
    }
}

TEST_F(ParameterReplies, UserBlockReadsGpsOnlyUnderItsCondition)
{
    useProbe(115200, "TORVEN", "B12");
    startReply("U");
    put(5, Be(400, 2) + Be(60, 1) + Be(1440, 2) + Be(1, 1) + Be(3, 1));
    parse("U");
    EXPECT_EQ(state.AlarmLimit, 400);
    EXPECT_EQ(state.RecordPeriod, 60);
    EXPECT_EQ(state.SpectrumPeriod, 1440);
    EXPECT_EQ(state.Algorithm, 1);
    EXPECT_EQ(state.GpsSetting, 3);
    EXPECT_EQ(frontend.console, "\r\nSig.Limit : 400\r\nT-record (min) : 60\r\nT-spectrum (min) : 1440\r\n"
                                "Algoritmus : 1\r\nGPS : 3\r\n");

    useProbe(19200, "TORVEN", "B11");
    state.GpsSetting = 9;
    startReply("U");
    put(4, Be(500, 2) + Be(15, 1) + Be(30, 2) + Be(0, 1) + Be(3, 1));
    parse("U");
    EXPECT_EQ(state.AlarmLimit, 500);
    EXPECT_EQ(state.GpsSetting, 9);
    EXPECT_EQ(frontend.console, "\r\nSig.Limit : 500\r\nT-record (min) : 15\r\nT-spectrum (min) : 30\r\n"
                                "Algoritmus : 0\r\n");
}

TEST_F(ParameterReplies, BootloaderAndInitialisationRepliesAreEchoed)
{
    useProbe(115200);
    for (const char* code : {"B", "R", "P", "NI"}) {
        reply = QByteArray("@\x00\x02X\xC1\x00", 6);
        parse(QString::fromLatin1(code));
        EXPECT_EQ(frontend.console, "\r\n" + QString::fromLatin1(reply)) << code;
    }
    for (const char* code : {"NZ", "NT", "NV", "NS", "v", "t", "w", "u"}) {
        parse(QString::fromLatin1(code));
        EXPECT_TRUE(frontend.console.isEmpty()) << code;
        EXPECT_EQ(state.CommandOk, 1) << code;
    }
}

}  // namespace
}  // namespace kestrel::test
