/*
 * Tests how the reply parser turns the bytes of C, V, D and T replies into ApplicationState
 * fields, frontend indicators and fields, and console text. Each test chooses a probe with
 * useProbe, fills a reply with put at fixed offsets after startReply, and calls parse with the
 * command code. Offsets and field widths depend on the speed and, for the clock, on the model. A
 * value that does not fit its variable sets CommandOk to 0 and keeps the previous value, while the
 * rest of the reply is still parsed.
 */
#include "reply_fixture.h"
#include "support/case_names.h"

#include "shell/text_helpers.h"

namespace kestrel::test {
namespace {

struct CodeCase {
    int32_t baud;
    const char* field;
    const char* deviceCode;
    const char* firmwareVersion;
    bool hvSwitch;
    bool upgrade;
};

class CodeReply : public ReplyTest, public ::testing::WithParamInterface<CodeCase> {};

TEST_P(CodeReply, SplitsTheFieldAndDerivesTheFlags)
{
    const CodeCase& c = GetParam();
    useProbe(c.baud, "previous");
    // The flags start opposite to the expected result, so the test fails unless parsing sets each
    // one.
    state.HasHvSwitch = !c.hvSwitch;
    state.CanUpgrade = !c.upgrade;
    startReply("C");
    // The code field starts at offset 4 at 19200 and at offset 5 at 115200.
    put(c.baud == 19200 ? 4 : 5, c.field);
    parse("C");

    const QString code = QString::fromLatin1(c.deviceCode);
    EXPECT_EQ(state.CommandOk, 1);
    EXPECT_EQ(state.DeviceCode, code);
    EXPECT_EQ(state.FirmwareVersion, QString::fromLatin1(c.firmwareVersion));
    EXPECT_EQ(state.HasHvSwitch, c.hvSwitch);
    EXPECT_EQ(state.CanUpgrade, c.upgrade);
    EXPECT_EQ(frontend.indicators.value(Indicator::HvSwitch), c.hvSwitch);
    EXPECT_EQ(frontend.indicators.value(Indicator::Upgrade), c.upgrade);
    EXPECT_EQ(frontend.fields.value(ProbeField::DeviceCode), code);
    EXPECT_EQ(frontend.fields.value(ProbeField::FirmwareVersion), QString::fromLatin1(c.firmwareVersion));
    EXPECT_EQ(frontend.console, "\r\nCode : " + code);
    EXPECT_EQ(frontend.mainStatus(), "Code : " + code);
}

// At 19200 DeviceCode keeps the whole twenty-character field; at 115200 it keeps only the first
// ten characters. FirmwareVersion is the second ten in both cases, and each row pins the two flags
// for its model and version.
INSTANTIATE_TEST_SUITE_P(IdentityReplies, CodeReply, ::testing::Values(
    CodeCase{115200, "KAVOR9T   B13       ", "KAVOR9T   ", "B13       ", true, true},
    CodeCase{19200, "KAVOR     A03       ", "KAVOR     A03       ", "A03       ", false, false},
    CodeCase{19200, "MELTIKA   A03       ", "MELTIKA   A03       ", "A03       ", true, false},
    CodeCase{115200, "TORVEN    A04       ", "TORVEN    ", "A04       ", true, false},
    CodeCase{115200, "Zimov     B02       ", "Zimov     ", "B02       ", false, true},
    CodeCase{115200, "PELIX_W   X         ", "PELIX_W   ", "X         ", true, false},
    CodeCase{115200, "KAVOR     A3x       ", "KAVOR     ", "A3x       ", false, false}),
    [](const ::testing::TestParamInfo<CodeCase>& info) {
        return CaseName({std::to_string(info.param.baud), info.param.field}, info.index);
    });

class IdentityReplies : public ReplyTest {};

TEST_F(IdentityReplies, SerialKeepsItsNulPaddingOnTheConsoleOnly)
{
    useProbe(115200, "MELTIKA");
    startReply("V");
    put(5, QByteArray("1234") + QByteArray(6, '\0'));
    parse("V");
    // The state and the console keep the six NULs, while the Serial field shows only "1234".
    EXPECT_EQ(state.ProbeSerial, QByteArray("1234") + QByteArray(6, '\0'));
    EXPECT_EQ(frontend.console, QString::fromLatin1(QByteArray("\r\nS/N : 1234") + QByteArray(6, '\0') + "\r\n"));
    EXPECT_EQ(frontend.fields.value(ProbeField::Serial), "1234");
}

TEST_F(IdentityReplies, LiveDataAt19200InConsoleOrder)
{
    useProbe(19200, "KAVOR");
    startReply("D");
    put(4, Be(3725, 2));
    put(6, Be(150, 4));
    // 0xF6 read as a signed byte is 246 - 256 = -10 degrees.
    put(10, "\xF6");
    put(11, Be(45, 1));
    // The third count, 0xFFFFFFFF, is stored as 2147483647, the largest int32_t.
    put(12, Be(1, 4) + Be(2, 4) + Be(0xFFFFFFFF, 4) + Be(4, 4));
    put(28, Be(1, 1));
    put(29, Be(120, 4));
    // The second of these values, 0x012C = 300, becomes RecordCount.
    put(33, Be(3600, 2) + Be(0x012C, 2) + Be(7200, 2) + Be(12, 2));
    put(41, Be(99999, 4));
    put(45, Be(1, 1) + Be(3900, 2));
    parse("D");

    EXPECT_EQ(state.CommandOk, 1);
    // 3725 seconds print as 01:02:05, since 3725 = 3600 + 2 * 60 + 5.
    EXPECT_EQ(state.RnMeasureTime, 3725);
    EXPECT_EQ(state.Temperature, -10);
    EXPECT_EQ(state.RecordCount, 300.0f);
    EXPECT_EQ(state.PulseCounts[2], 2147483647);
    EXPECT_EQ(state.BatteryVoltage, 3900);
    // The 19200 reply carries no error byte, so the flags are marked invalid and no Error line is
    // printed.
    EXPECT_FALSE(state.ProbeErrorFlagsValid);
    EXPECT_EQ(frontend.console,
              QString::fromUtf8("\r\nT_meas_Rn = 01:02:05\r\nRn_conc = 150 (Bq/m3)\r\nRn_conc_P = 120 (Bq/m3)"
                                "\r\nTemperature = -10 (\u00B0C)\r\nRel.humidity = 45 (%)\r\nN(1) = 1 (Imp)"
                                "\r\nN(2) = 2 (Imp)\r\nN(3) = 2147483647 (Imp)\r\nN(4) = 4 (Imp)\r\nHV = 1"
                                "\r\nTmea_R = 3600 (s)\r\nNumber_R = 300\r\nTmea_S = 7200 (s)\r\nNumber_S = 12"
                                "\r\nN_total = 99999 (Imp)\r\nUSB_p = 1\r\nU_acu = 3900 (mV)\r\n"));
}

TEST_F(IdentityReplies, LiveDataAt115200InConsoleOrder)
{
    useProbe(115200, "MELTIKA");
    startReply("D");
    put(5, Be(86400, 4));
    put(9, "\x16");
    put(10, Be(50, 1));
    // The four concentrations arrive as 101, 102, 103, 104 but print as 101, 103, 102, 104, each
    // plain value followed by its _P value.
    put(11, Be(101, 4) + Be(102, 4) + Be(103, 4) + Be(104, 4));
    put(27, Be(59, 2));
    put(29, Be(11, 4) + Be(12, 4) + Be(13, 4) + Be(14, 4));
    // The last value, 0x80000000, is limited to 2147483647; the float SpectrumCount holds that as
    // 2147483648, which is the number printed.
    put(45, Be(2, 1) + Be(600, 2) + Be(70000, 4) + Be(900, 2) + Be(0x80000000, 4));
    put(58, Be(123456, 4) + Be(0, 1) + Be(4100, 2) + Be(0xA5, 1));
    parse("D");

    EXPECT_EQ(state.CommandOk, 1);
    EXPECT_EQ(state.ProbeTime, 86400);
    EXPECT_EQ(state.RnConcentrationAC, 102.0f);
    EXPECT_EQ(state.RecordCount, 70000.0f);
    EXPECT_EQ(state.SpectrumCount, 2147483647.0f);
    // The error byte 0xA5 prints in binary as 10100101.
    EXPECT_EQ(state.ProbeErrorFlags, 0xA5);
    EXPECT_TRUE(state.ProbeErrorFlagsValid);
    const QStringList expected{
        "",
        "Real time =" + FormatProbeTime(86400),
        "RnA_conc = 101 (Bq/m3)",
        "RnA_conc_P = 103 (Bq/m3)",
        "RnAC_conc = 102 (Bq/m3)",
        "RnAC_conc_P = 104 (Bq/m3)",
        "T_meas_Rn = 00:00:59",
        QString::fromUtf8("Temperature = 22 (\u00B0C)"),
        "Rel.humidity = 50 (%)",
        "N(1) = 11 (Imp)",
        "N(2) = 12 (Imp)",
        "N(3) = 13 (Imp)",
        "N(4) = 14 (Imp)",
        "HV = 2",
        "Tmea_R = 600 (s)",
        "Number_R = 70000",
        "Tmea_S = 900 (s)",
        "Number_S = 2147483648",  // 2147483647 held in a float
        "N_total = 123456 (Imp)",
        "USB_p = 0",
        "U_acu = 4100 (mV)",
        "Error = 10100101",
    };
    EXPECT_EQ(consoleLines(), expected);
}

TEST_F(IdentityReplies, BatteryVoltageTooLargeFailsButTheRestIsParsed)
{
    useProbe(115200, "MELTIKA");
    state.BatteryVoltage = 3700;
    startReply("D");
    put(54, Be(25, 4));
    // 32768 does not fit BatteryVoltage, so the previous 3700 stays and is the value printed.
    put(63, Be(32768, 2) + Be(0x01, 1));
    parse("D");
    // The overflow message comes first, yet the later fields, SpectrumCount 25 and the error byte,
    // are still parsed.
    EXPECT_EQ(state.CommandOk, 0);
    EXPECT_EQ(state.BatteryVoltage, 3700);
    EXPECT_EQ(state.SpectrumCount, 25.0f);
    EXPECT_EQ(state.ProbeErrorFlags, 0x01);
    EXPECT_TRUE(frontend.console.startsWith("\r\nOverflow: BatteryVoltage cannot hold 32768."));
    EXPECT_TRUE(frontend.console.endsWith("\r\nU_acu = 3700 (mV)\r\nError = 00000001"));
}

TEST_F(IdentityReplies, ClockTimeFollowsTheModel)
{
    // TORVEN at 115200 reads the time at offset 4, and KAVOR9T at 19200 reads it at offset 5.
    useProbe(115200, "TORVEN");
    startReply("T");
    put(4, Be(1000, 4));
    parse("T");
    EXPECT_EQ(state.ProbeTime, 1000);
    EXPECT_EQ(frontend.console, "\r\nReal time =" + FormatProbeTime(1000));

    useProbe(19200, "KAVOR9T");
    startReply("T");
    put(5, Be(2000, 4));
    parse("T");
    EXPECT_EQ(state.ProbeTime, 2000);
}

TEST_F(IdentityReplies, ClockBeyondSignedSecondsFails)
{
    useProbe(19200, "KAVOR");
    state.ProbeTime = 5;
    startReply("T");
    // 0x80000000 = 2147483648 is one past the largest signed 32-bit value, so ProbeTime keeps 5
    // and CommandOk becomes 0.
    put(4, Be(0x80000000, 4));
    parse("T");
    EXPECT_EQ(state.CommandOk, 0);
    EXPECT_EQ(state.ProbeTime, 5);
    EXPECT_TRUE(frontend.console.contains("Overflow: ProbeTime cannot hold 2147483648."));
}

}  // namespace
}  // namespace kestrel::test
