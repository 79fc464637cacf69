/*
 * Checks PrepareCommand, which turns a command code and an ApplicationState into a PreparedCommand
 * with the request body, expected reply length, length-field width, timeout, action text and
 * failure text. Each request test fills only the state fields that command reads, then compares
 * the body byte by byte. Range rules are checked from both sides: some out-of-range values are
 * clamped and written back into the state, others leave the body empty with a failure naming the
 * variable. A parameterised table pins expected reply lengths across speed, model, firmware
 * version, HV switch and block number.
 */
#include "protocol/command_table.h"

#include "shell/application_state.h"
#include "shell/text_helpers.h"
#include "support/case_names.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

namespace kestrel {
namespace {

// Builds a byte array from integers, each cut to one char, so bodies can be written as byte lists.
QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray bytes;
    for (int v : values)
        bytes.append(char(v));
    return bytes;
}

// Sets only the speed, device code and firmware version, the fields that choose a command's form;
// the code defaults to empty and the version to "A01".
ApplicationState Probe(int32_t baud, const char* code = "", const char* version = "A01")
{
    ApplicationState state;
    state.BaudRate = baud;
    state.DeviceCode = QString::fromLatin1(code);
    state.FirmwareVersion = QString::fromLatin1(version);
    return state;
}

// One row of the reply-length table; blockNumber is a float, and zero means no block.
struct LengthCase {
    const char* code;
    int32_t baud;
    const char* model;
    const char* version;
    bool hvSwitch;
    float blockNumber;
    int32_t expected;
};

class ExpectedReplyLength : public ::testing::TestWithParam<LengthCase> {};

TEST_P(ExpectedReplyLength, FollowsSpeedAndModel)
{
    const LengthCase& c = GetParam();
    ApplicationState state = Probe(c.baud, c.model, c.version);
    state.HasHvSwitch = c.hvSwitch;
    state.BlockNumber = c.blockNumber;
    // 130 bytes is the size "P" accepts, so the "P" rows prepare a real command.
    state.ProgramSection = QByteArray(130, '\x11');
    const PreparedCommand command = PrepareCommand(QString::fromLatin1(c.code), state);
    EXPECT_EQ(command.expectedReplyLength, c.expected)
        << c.code << " at " << c.baud << " on " << c.model << " " << c.version;
}

// Most lengths are one byte shorter at 115200 than at 19200, but B and P are one longer. NT and NS
// reach 10 on PELIX_W, and KAVOR9T keeps 16 for T at both speeds. A set HV switch adds one byte to
// W and U. Among these rows only MELTIKA's block Z and PELIX_W's block S at 115200 expect 516.
INSTANTIATE_TEST_SUITE_P(CommandTable, ExpectedReplyLength, ::testing::Values(
    LengthCase{"C", 19200, "", "A01", false, 0, 26},
    LengthCase{"C", 115200, "", "A01", false, 0, 25},
    LengthCase{"V", 19200, "", "A01", false, 0, 16},
    LengthCase{"V", 115200, "", "A01", false, 0, 15},
    LengthCase{"v", 19200, "", "A01", false, 0, 6},
    LengthCase{"D", 19200, "KAVOR", "A01", false, 0, 50},
    LengthCase{"D", 115200, "MELTIKA", "A01", false, 0, 66},
    LengthCase{"T", 19200, "KAVOR", "A01", false, 0, 17},
    LengthCase{"T", 115200, "TORVEN", "A01", false, 0, 17},
    LengthCase{"T", 19200, "KAVOR9T", "A01", false, 0, 16},
    LengthCase{"T", 115200, "KAVOR9T", "A01", false, 0, 16},
    LengthCase{"t", 115200, "", "A01", false, 0, 5},
    LengthCase{"Z", 19200, "MELTIKA", "A01", false, 3, 34},
    LengthCase{"Z", 115200, "KAVOR9T", "A01", false, 3, 37},
    LengthCase{"Z", 115200, "TORVEN", "A01", false, 3, 37},
    LengthCase{"Z", 115200, "Zimov", "A01", false, 3, 37},
    LengthCase{"Z", 115200, "MELTIKA", "A01", false, 3, 516},
    LengthCase{"S", 19200, "MELTIKA", "A01", false, 0, 108},
    LengthCase{"S", 115200, "Zimov", "A01", false, 2, 107},
    LengthCase{"S", 115200, "PELIX_W", "A01", false, 2, 516},
    LengthCase{"S", 115200, "PELIX_W", "A01", false, 0, 107},
    LengthCase{"W", 19200, "", "A01", false, 0, 17},
    LengthCase{"W", 19200, "", "A01", true, 0, 18},
    LengthCase{"W", 115200, "", "A01", false, 0, 16},
    LengthCase{"W", 115200, "", "A01", true, 0, 17},
    LengthCase{"w", 19200, "", "A01", true, 0, 6},
    LengthCase{"U", 19200, "TORVEN", "B11", false, 0, 12},
    LengthCase{"U", 19200, "TORVEN", "B12", false, 0, 13},
    LengthCase{"U", 115200, "TORVEN", "B11", false, 0, 11},
    LengthCase{"U", 115200, "TORVEN", "B12", false, 0, 12},
    LengthCase{"U", 115200, "TORVEN", "A12", false, 0, 11},
    LengthCase{"U", 115200, "Zimov", "B13", false, 0, 11},
    LengthCase{"u", 115200, "TORVEN", "B12", false, 0, 5},
    LengthCase{"NT", 19200, "PELIX_W", "A01", false, 0, 5},
    LengthCase{"NT", 115200, "PELIX_W", "A01", false, 0, 10},
    LengthCase{"NV", 19200, "PELIX_W", "A01", false, 0, 6},
    LengthCase{"NI", 115200, "MELTIKA", "A01", false, 0, 5},
    LengthCase{"NS", 115200, "PELIX_W", "A01", false, 0, 10},
    LengthCase{"NZ", 19200, "", "A01", false, 0, 6},
    LengthCase{"NZ", 115200, "", "A01", false, 0, 5},
    LengthCase{"NZ", 115200, "PELIX_W", "A01", false, 0, 10},
    LengthCase{"B", 19200, "", "A01", false, 0, 5},
    LengthCase{"B", 115200, "", "A01", false, 0, 6},
    LengthCase{"R", 115200, "", "A01", false, 0, 6},
    LengthCase{"P", 19200, "", "A01", false, 0, 5},
    LengthCase{"P", 115200, "", "A01", false, 0, 6}),
    [](const ::testing::TestParamInfo<LengthCase>& info) {
        // The name is built from code, speed, model and version, plus "hv" and "blockN" only when
        // they apply, with the row index passed along.
        const LengthCase& c = info.param;
        return test::CaseName({c.code, std::to_string(c.baud), c.model, c.version, c.hvSwitch ? "hv" : "",
                               c.blockNumber != 0 ? "block" + std::to_string(int(c.blockNumber)) : ""},
                              info.index);
    });

TEST(CommandTable, EveryCodeIsKnownWithItsTimeoutAndPlainBody)
{
    // The N-prefixed codes are the ones expected to get the long timeout.
    const QStringList longCodes{"NT", "NV", "NI", "NS", "NZ"};
    const QStringList plainCodes{"C", "V", "D", "T", "W", "U", "NT", "NV", "NI", "NS", "NZ", "B", "R"};
    ApplicationState state = Probe(19200);
    // FormatProbeTime(0) gives "t" a readable clock text and the 130-byte section lets "P"
    // prepare, so every code can come back without a failure.
    state.RealTimeText = FormatProbeTime(0);
    state.ProgramSection = QByteArray(130, '\x11');
    for (const QString& code : CommandCodes()) {
        const PreparedCommand command = PrepareCommand(code, state);
        EXPECT_TRUE(command.known) << code.toStdString();
        EXPECT_TRUE(command.failure.isEmpty()) << code.toStdString();
        // 9000 ms for the long codes and 900 ms for all others, compared as floats.
        EXPECT_EQ(command.timeoutMs, longCodes.contains(code) ? 9000.0f : 900.0f) << code.toStdString();
        if (plainCodes.contains(code)) {
            // Codes in plainCodes send just their letters; the others carry arguments, which later
            // tests check.
            EXPECT_EQ(command.body, code.toLatin1());
        }
    }
    // The first five entries of the code list are pinned, so any change to that order shows here.
    EXPECT_EQ(CommandCodes().mid(0, 5), (QStringList{"C", "D", "NI", "NS", "NV"}));
}

TEST(CommandTable, UnknownAndWrongCaseCodesAreNotInTheTable)
{
    ApplicationState state;
    // Lookup is exact and case-sensitive: lower-case forms of known codes, an empty code and a
    // doubled letter are all unknown.
    for (const char* code : {"X", "", "c", "nz", "CC"})
        EXPECT_FALSE(PrepareCommand(QString::fromLatin1(code), state).known) << code;
}

TEST(CommandTable, ActionTexts)
{
    ApplicationState slow = Probe(19200, "KAVOR");
    slow.RecordNumber = 12;
    slow.SpectrumNumber = 5;
    EXPECT_EQ(PrepareCommand("C", slow).actionText, "Code of device.");
    EXPECT_EQ(PrepareCommand("NV", slow).actionText, "Deletion of spectra and records.");
    EXPECT_EQ(PrepareCommand("u", slow).actionText, "writing of user parameters.");
    // Record and spectrum reads quote the current record or spectrum number in the action text.
    EXPECT_EQ(PrepareCommand("Z", slow).actionText, "Read record No.: 12");
    EXPECT_EQ(PrepareCommand("S", slow).actionText, "Read Spectrum No.: 5");

    ApplicationState sd = Probe(115200, "MELTIKA");
    sd.BlockNumber = 3;
    // With a block number on MELTIKA at 115200, both reads quote the block number instead.
    EXPECT_EQ(PrepareCommand("Z", sd).actionText, "Read bloc No.: 3");
    EXPECT_EQ(PrepareCommand("S", sd).actionText, "Read bloc No.: 3");
}

TEST(CommandTable, LengthFieldFollowsSpeedExceptForTheClock)
{
    ApplicationState slow = Probe(19200);
    // At 19200 the length field is one byte; at 115200 it is two.
    EXPECT_FALSE(PrepareCommand("C", slow).twoByteLength);
    ApplicationState fast = Probe(115200, "TORVEN");
    EXPECT_TRUE(PrepareCommand("C", fast).twoByteLength);
    // The clock reply T keeps the one-byte field even at 115200, except on KAVOR9T, where it is
    // two bytes at both speeds while V still follows the speed.
    EXPECT_FALSE(PrepareCommand("T", fast).twoByteLength);
    ApplicationState kavorSlow = Probe(19200, "KAVOR9T");
    EXPECT_TRUE(PrepareCommand("T", kavorSlow).twoByteLength);
    EXPECT_FALSE(PrepareCommand("V", kavorSlow).twoByteLength);
    ApplicationState kavorFast = Probe(115200, "KAVOR9T");
    EXPECT_TRUE(PrepareCommand("T", kavorFast).twoByteLength);
}

TEST(RecordRequests, SingleFormSendsTheNumberInTwoBytes)
{
    ApplicationState slow = Probe(19200, "KAVOR");
    slow.RecordNumber = 300;
    // Single form: the number goes big-endian in two bytes, so 300 = 1 * 256 + 44 gives 0x01 0x2C.
    EXPECT_EQ(PrepareCommand("Z", slow).body, Bytes({'Z', 0x01, 0x2C}));
    slow.SpectrumNumber = 65535;
    // 65535 and 0 are the two ends of the allowed range.
    EXPECT_EQ(PrepareCommand("S", slow).body, Bytes({'S', 0xFF, 0xFF}));
    slow.SpectrumNumber = 0;
    EXPECT_EQ(PrepareCommand("S", slow).body, Bytes({'S', 0x00, 0x00}));

    ApplicationState kavor = Probe(115200, "KAVOR9T");
    kavor.RecordNumber = 256;
    const PreparedCommand command = PrepareCommand("Z", kavor);
    // KAVOR9T at 115200 still uses the single form, so 256 becomes 0x01 0x00.
    EXPECT_EQ(command.body, Bytes({'Z', 0x01, 0x00}));
    EXPECT_TRUE(command.twoByteLength);
}

TEST(RecordRequests, NumberOutsideTwoBytesIsNotSent)
{
    ApplicationState slow = Probe(19200, "KAVOR");
    // Values just past either end of two bytes: the body stays empty and the failure names
    // RecordNumber.
    for (float number : {65536.0f, -1.0f}) {
        slow.RecordNumber = number;
        const PreparedCommand command = PrepareCommand("Z", slow);
        EXPECT_TRUE(command.body.isEmpty());
        EXPECT_TRUE(command.failure.contains("RecordNumber")) << command.failure.toStdString();
    }
}

TEST(RecordRequests, SdCardProbesAddressBlocksInFourBytes)
{
    ApplicationState sd = Probe(115200, "MELTIKA");
    sd.BlockNumber = 3;
    // In the block form only BlockNumber is sent.
    sd.RecordNumber = 999;  // ignored in the block form
    const PreparedCommand records = PrepareCommand("Z", sd);
    // Block form: four big-endian bytes, so 3 becomes 0 0 0 3.
    EXPECT_EQ(records.body, Bytes({'Z', 0, 0, 0, 3}));
    EXPECT_TRUE(records.twoByteLength);
    sd.BlockNumber = 70000;
    // 70000 = 0x00011170, split into 0x00 0x01 0x11 0x70.
    EXPECT_EQ(PrepareCommand("S", sd).body, Bytes({'S', 0, 0x01, 0x11, 0x70}));
}

TEST(SerialRequest, PadsWithNulsOrCutsToTenBytes)
{
    ApplicationState state = Probe(19200);
    state.NewProbeSerial = "AB12";
    // The serial argument is always ten bytes, so "AB12" is followed by six NULs.
    EXPECT_EQ(PrepareCommand("v", state).body, QByteArray("vAB12") + QByteArray(6, '\0'));
    state.NewProbeSerial = "123456789012";
    // Twelve characters are cut to the first ten.
    EXPECT_EQ(PrepareCommand("v", state).body, QByteArray("v1234567890"));
}

TEST(ClockRequest, SendsSecondsSince2000FromTheSettingsText)
{
    ApplicationState state = Probe(115200);
    state.RealTimeText = FormatProbeTime(100);
    // The settings text is parsed back into a number and sent as four big-endian bytes:
    // FormatProbeTime(100) yields 0 0 0 100.
    EXPECT_EQ(PrepareCommand("t", state).body, Bytes({'t', 0, 0, 0, 100}));

    state.RealTimeText = FormatProbeTime(0x2A3B4C5D);
    const PreparedCommand command = PrepareCommand("t", state);
    // A value that uses all four bytes shows the byte order: 0x2A3B4C5D goes out most significant
    // byte first.
    EXPECT_EQ(command.body, Bytes({'t', 0x2A, 0x3B, 0x4C, 0x5D}));
    EXPECT_TRUE(command.failure.isEmpty());
}

TEST(ClockRequest, UnreadableTextIsAFailureAndNothingIsSent)
{
    ApplicationState state = Probe(19200);
    // Three unreadable texts: an empty one, a word, and a formatted time whose "01" parts are
    // replaced by "32".
    for (const QString& text : {QString(), QStringLiteral("yesterday"), FormatProbeTime(0).replace("01", "32")}) {
        state.RealTimeText = text;
        const PreparedCommand command = PrepareCommand("t", state);
        // The code stays known; only the body is withheld and the failure set.
        EXPECT_TRUE(command.known);
        EXPECT_TRUE(command.body.isEmpty()) << text.toStdString();
        EXPECT_FALSE(command.failure.isEmpty()) << text.toStdString();
    }
}

class ServiceBlockRequest : public ::testing::Test {
protected:
    // Every value is inside its range, so the field-order test sees them unchanged.
    ServiceBlockRequest()
    {
        state.Threshold1 = 10;
        state.Threshold2 = 20;
        state.Threshold3 = 30;
        state.CalFactorA = 1000;
        state.CalFactorAC = 2000;
        state.AlarmLimit = 300;
        state.Amplifier = 120;
        state.Offset = 5;
    }
    ApplicationState state = Probe(19200, "KAVOR");
};

TEST_F(ServiceBlockRequest, SendsTheFieldsInOrder)
{
    // Layout: three one-byte thresholds, then three two-byte values (CalFactorA 1000 = 0x03E8,
    // CalFactorAC 2000 = 0x07D0, AlarmLimit 300 = 0x012C), then Amplifier and Offset. That makes
    // twelve bytes in all.
    EXPECT_EQ(PrepareCommand("w", state).body,
              Bytes({'w', 10, 20, 30, 0x03, 0xE8, 0x07, 0xD0, 0x01, 0x2C, 120, 5}));
}

TEST_F(ServiceBlockRequest, RangeRulesAreSentAndStoredBack)
{
    state.Threshold2 = 101;
    state.CalFactorA = 12345;
    state.CalFactorAC = 10001;
    state.AlarmLimit = 60000;
    state.Amplifier = 0;
    state.Offset = 60;
    // The corrected values are what gets sent: Threshold2 101 becomes 100, both calibration
    // factors and the alarm limit become 10000 = 0x2710, Amplifier 0 becomes 100 and Offset 60
    // becomes 10.
    EXPECT_EQ(PrepareCommand("w", state).body,
              Bytes({'w', 10, 100, 30, 0x27, 0x10, 0x27, 0x10, 0x27, 0x10, 100, 10}));
    // The same corrections are written back into the state, so afterwards it holds what the probe
    // was sent.
    EXPECT_EQ(state.Threshold2, 100);
    EXPECT_EQ(state.CalFactorA, 10000);
    EXPECT_EQ(state.AlarmLimit, 10000);
    EXPECT_EQ(state.Amplifier, 100);
    EXPECT_EQ(state.Offset, 10);

    // Amplifier 251 is replaced by 100 while Offset 50 is kept; 250 below shows that 250 itself is
    // accepted.
    state.Amplifier = 251;
    state.Offset = 50;
    PrepareCommand("w", state);
    EXPECT_EQ(state.Amplifier, 100);
    EXPECT_EQ(state.Offset, 50);
    state.Amplifier = 250;
    PrepareCommand("w", state);
    EXPECT_EQ(state.Amplifier, 250);
}

TEST_F(ServiceBlockRequest, HvLetterOnlyWithTheSwitch)
{
    state.HvSwitch = HvSwitchState::Checked;
    // Without HasHvSwitch, the switch state adds nothing.
    EXPECT_FALSE(PrepareCommand("w", state).body.endsWith('Z'));

    state.HasHvSwitch = true;
    // With the switch, a letter follows the offset byte 5: 'Z' for Checked and 'V' for Unchecked.
    EXPECT_TRUE(PrepareCommand("w", state).body.endsWith(QByteArray("\x05Z")));
    state.HvSwitch = HvSwitchState::Unchecked;
    EXPECT_TRUE(PrepareCommand("w", state).body.endsWith(QByteArray("\x05V")));
    state.HvSwitch = HvSwitchState::Grayed;
    // Grayed adds no letter, leaving the twelve-byte body.
    EXPECT_EQ(PrepareCommand("w", state).body.size(), 12);
}

TEST_F(ServiceBlockRequest, NegativeValueIsNotSent)
{
    state.CalFactorAC = -1;
    const PreparedCommand command = PrepareCommand("w", state);
    // A negative value is not clamped: the body is empty and the failure names CalFactorAC.
    EXPECT_TRUE(command.body.isEmpty());
    EXPECT_TRUE(command.failure.contains("CalFactorAC"));
}

class UserBlockRequest : public ::testing::Test {
protected:
    UserBlockRequest()
    {
        state.AlarmLimit = 400;
        state.RecordPeriod = 60;
        state.SpectrumPeriod = 1440;
        state.Algorithm = 1;
        state.GpsSetting = 3;
    }
    // TORVEN with firmware B11 at 115200 is a case without the GPS byte.
    ApplicationState state = Probe(115200, "TORVEN", "B11");
};

TEST_F(UserBlockRequest, SendsTheFieldsAndTheGpsByteOnlyUnderItsCondition)
{
    // AlarmLimit 400 = 0x0190 and SpectrumPeriod 1440 = 0x05A0 take two bytes each; RecordPeriod
    // and Algorithm take one each.
    EXPECT_EQ(PrepareCommand("u", state).body, Bytes({'u', 0x01, 0x90, 60, 0x05, 0xA0, 1}));
    state.FirmwareVersion = "B12";
    // Firmware B12 adds the GpsSetting byte, 3, at the end.
    EXPECT_EQ(PrepareCommand("u", state).body, Bytes({'u', 0x01, 0x90, 60, 0x05, 0xA0, 1, 3}));
}

TEST_F(UserBlockRequest, RecordPeriodIsCappedAndStoredBack)
{
    state.RecordPeriod = 300;
    // Byte 3 is RecordPeriod; 300 does not fit in one byte, so it is capped to 255 and that value
    // is stored back.
    EXPECT_EQ(PrepareCommand("u", state).body.at(3), char(255));
    EXPECT_EQ(state.RecordPeriod, 255);
}

TEST_F(UserBlockRequest, ValuesBeyondTwoBytesAreFailuresNamingTheVariable)
{
    state.SpectrumPeriod = 65535;
    // 65535, the largest two-byte value, passes.
    EXPECT_TRUE(PrepareCommand("u", state).failure.isEmpty());
    struct Case {
        // A pointer to member lets one loop set a different field in each case.
        int32_t ApplicationState::*variable;
        int32_t value;
        const char* name;
    };
    for (const Case& c : {Case{&ApplicationState::AlarmLimit, 65536, "AlarmLimit"},
                          Case{&ApplicationState::SpectrumPeriod, 65536, "SpectrumPeriod"},
                          Case{&ApplicationState::SpectrumPeriod, -5, "SpectrumPeriod"}}) {
        // Each case works on a copy, so one case's value cannot leak into the next.
        ApplicationState probe = state;
        probe.*c.variable = c.value;
        const PreparedCommand command = PrepareCommand("u", probe);
        EXPECT_TRUE(command.body.isEmpty()) << c.name;
        EXPECT_TRUE(command.failure.contains(c.name)) << command.failure.toStdString();
        // Unlike RecordPeriod, these fields are not clamped: the state keeps the value that
        // failed.
        EXPECT_EQ(probe.*c.variable, c.value) << "sent as it is, never corrected";
    }
}

TEST(ProgramSectionRequest, SendsAddressAndProgramBytes)
{
    ApplicationState state = Probe(115200);
    QByteArray program(128, '\0');
    for (int i = 0; i < program.size(); ++i)
        program[i] = char(i + 1);
    // ProgramSection holds two address bytes followed by 128 program bytes, 130 in all.
    state.ProgramSection = Bytes({0x1F, 0x80}) + program;
    const PreparedCommand command = PrepareCommand("P", state);
    // The body is "P" followed by the section unchanged, 1 + 130 = 131 bytes.
    EXPECT_EQ(command.body, QByteArray("P\x1F\x80") + program);
    EXPECT_EQ(command.body.size(), 131);
    EXPECT_TRUE(command.twoByteLength);
}

TEST(ProgramSectionRequest, WrongSizeIsAFailure)
{
    ApplicationState state = Probe(19200);
    // Empty, one byte short of 130 and one byte over are all refused, with a failure naming
    // ProgramSection.
    for (int size : {0, 129, 131}) {
        state.ProgramSection = QByteArray(size, '\x01');
        const PreparedCommand command = PrepareCommand("P", state);
        EXPECT_TRUE(command.body.isEmpty()) << size;
        EXPECT_TRUE(command.failure.contains("ProgramSection")) << size;
    }
}

}  // namespace
}  // namespace kestrel
