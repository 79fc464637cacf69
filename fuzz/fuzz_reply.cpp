// The reply path: bytes as received, through the length rule, COBS decoding,
// the check and the parser, for every command code at both speeds and for
// every model class. The same input also drives the framing primitives
// through their round trips.
//
// Input layout:
//   byte 0  command code: index into the command table (modulo its size)
//   byte 1  bit 0 speed (0: 19200, 1: 115200); bits 1-3 model class;
//           bits 4-5 record/spectrum/block number; bit 6 the rest is a frame
//           to protect as the probe does (so it passes the check)
//   byte 2  bits 0-1 HV tick box; bits 2-3 language; bits 6-7 both set:
//           the read failed instead of collecting the rest
//   rest    the reply bytes as the read collected them

#include "fuzz_support.h"

#include "protocol/command_table.h"
#include "protocol/framing.h"
#include "protocol/reply_intake.h"
#include "shell/application_state.h"
#include "shell/quiet_frontend.h"
#include "shell/text_helpers.h"

#include <QStringList>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

using namespace kestrel;

namespace {

constexpr size_t kHeaderBytes = 3;

struct ModelClass {
    const char* deviceCode;
    const char* firmware;
};

// The classes the program tells apart by device code and firmware version.
constexpr std::array<ModelClass, 8> kModelClasses{{
    {"KAVOR", "B03"},
    {"KAVOR9T", "B13"},
    {"TORVEN", "B11"},   // before the GPS byte
    {"TORVEN", "B12"},   // with the GPS byte
    {"Zimov", "B05"},
    {"MELTIKA", "B07"},
    {"PELIX_W", "B08"},
    {"RX-20", "A02"},    // any other code: an SD-card probe, no HV switch, no upgrade
}};

constexpr std::array<float, 4> kItemNumbers{0, 1, 7, 4095};
constexpr std::array<HvSwitchState, 4> kHvStates{HvSwitchState::Unchecked, HvSwitchState::Checked,
                                                  HvSwitchState::Grayed, HvSwitchState::Grayed};

// Keeps only a count, so the texts are still built but cost no memory.
class CountingFrontend : public QuietFrontend {
public:
    void appendConsole(const QString& text) override { consoleChars += text.size(); }
    void showMessage(const QString&, MessageIcon, const QString&) override { ++messages; }

    qsizetype consoleChars = 0;
    int messages = 0;
};

int32_t BaudRate(bool highSpeed)
{
    return highSpeed ? 115200 : 19200;
}

int32_t ExpectedLength(const QString& code, ApplicationState& state)
{
    return PrepareCommand(code, state).expectedReplyLength;
}

// The probe's identity reply for the class, laid out as the probe sends it.
QByteArray IdentityReply(const ModelClass& model, int32_t baudRate)
{
    QByteArray body("C");
    body += QByteArray(model.deviceCode).leftJustified(10, ' ', true);
    body += QByteArray(model.firmware).leftJustified(10, ' ', true);
    return ProtectFrame(BuildFrame(body, baudRate == 115200), baudRate);
}

// A state as the program has it after it identified a probe of the class at
// that speed: the identity reply went through the program's own C parser,
// which derives the capabilities (HV switch, upgrade) from it.
ApplicationState IdentifiedState(int modelIndex, bool highSpeed)
{
    static std::array<std::optional<ApplicationState>, kModelClasses.size() * 2> cache;
    std::optional<ApplicationState>& entry = cache[size_t(modelIndex) * 2 + (highSpeed ? 1 : 0)];
    if (!entry) {
        ApplicationState state;
        state.BaudRate = BaudRate(highSpeed);
        state.ExpectedReplyLength = ExpectedLength(QStringLiteral("C"), state);
        CountingFrontend frontend;
        const ModelClass& model = kModelClasses[size_t(modelIndex)];
        const ReplyOutcome outcome =
            TakeReply(QStringLiteral("C"), IdentityReply(model, state.BaudRate), false, state, frontend);
        FUZZ_CHECK(outcome == ReplyOutcome::Accepted && state.CommandOk == 1);
        FUZZ_CHECK(state.DeviceCode.contains(QLatin1String(model.deviceCode)));
        entry = state;
    }
    return *entry;
}

size_t LongestNonZeroRun(const QByteArray& data)
{
    size_t longest = 0;
    size_t run = 0;
    for (const char c : data) {
        run = c == 0 ? 0 : run + 1;
        longest = std::max(longest, run);
    }
    return longest;
}

// The link protection the program sends with must be what its own receive
// side accepts, and the decoder keeps its length rule for any bytes at all.
void CheckFraming(const QByteArray& data)
{
    FUZZ_CHECK(CobsDecode(data).size() == std::max<qsizetype>(data.size() - 1, 0));
    // Longer runs cannot be expressed in this dialect; no frame of the program has one.
    constexpr size_t kLongestEncodableRun = 254;
    if (LongestNonZeroRun(data) <= kLongestEncodableRun)
        FUZZ_CHECK(CobsDecode(CobsEncode(data)) == data + QByteArray(1, '\0'));
    if (data.isEmpty())
        return;
    FUZZ_CHECK(ReplyCheckPasses(ProtectFrame(data, 115200), 115200));
    QByteArray withCrc = data;
    withCrc.append(char(Crc8(data)));
    if (LongestNonZeroRun(withCrc) <= kLongestEncodableRun)
        FUZZ_CHECK(ReplyCheckPasses(CobsDecode(ProtectFrame(data, 19200)), 19200));
}

// ReplyBytes holds the accepted reply from position 1 and zeros after it.
void CheckReplyBytes(const ApplicationState& state)
{
    const QVector<int32_t>& bytes = state.ReplyBytes;
    FUZZ_CHECK(bytes.size() == kReplyBytesSize + 1 && bytes[0] == 0);
    for (qsizetype i = 1; i < bytes.size(); ++i) {
        const int32_t expected = i <= state.ReplyText.size() ? uint8_t(state.ReplyText[i - 1]) : 0;
        FUZZ_CHECK(bytes[i] == expected);
    }
}

void CheckOutcome(const QString& code, ReplyOutcome outcome, const QByteArray& received,
                  const ApplicationState& state)
{
    const qsizetype expected = state.ExpectedReplyLength;
    FUZZ_CHECK(state.CommandOk == 0 || state.CommandOk == 1);
    switch (outcome) {
    case ReplyOutcome::Dropped:
        FUZZ_CHECK(received.size() > expected && state.ReplyText == received);
        break;
    case ReplyOutcome::NoAnswer:
        FUZZ_CHECK(received.size() < expected && state.ReplyText == "Error - NO answer");
        break;
    case ReplyOutcome::BadCommand:
        FUZZ_CHECK(received.size() == expected && state.ReplyFault == 1);
        FUZZ_CHECK(state.ReplyText == "ERR-Bad command");
        break;
    case ReplyOutcome::CheckFailed:
        FUZZ_CHECK(state.ReplyText == "Error CRC");
        break;
    case ReplyOutcome::OtherRequest:
        FUZZ_CHECK(state.ReplyText == kReplyToOtherRequestText);
        break;
    case ReplyOutcome::Accepted:
        FUZZ_CHECK(received.size() >= expected);
        // A reply of the expected length is unpacked whole; at 19200 its delimiter goes.
        if (received.size() == expected)
            FUZZ_CHECK(state.ReplyText.size() == (state.BaudRate == 19200 ? expected - 1 : expected));
        FUZZ_CHECK(ReplyCheckPasses(state.ReplyText, state.BaudRate));
        CheckReplyBytes(state);
        break;
    }
    if (outcome != ReplyOutcome::Accepted)
        FUZZ_CHECK(state.CommandOk == 0);
    // A clean identity parse reads the whole device code field.
    if (outcome == ReplyOutcome::Accepted && state.CommandOk == 1 && code == QLatin1String("C"))
        FUZZ_CHECK(state.DeviceCode.size() == (state.BaudRate == 19200 ? 20 : 10));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < kHeaderBytes)
        return 0;
    static const QStringList codes = CommandCodes();
    const QString code = codes[data[0] % codes.size()];
    const bool highSpeed = data[1] & 0x01;
    const int modelIndex = (data[1] >> 1) & 0x07;
    const float itemNumber = kItemNumbers[(data[1] >> 4) & 0x03];
    const bool framed = data[1] & 0x40;
    const bool readFailed = (data[2] & 0xC0) == 0xC0;

    ApplicationState state = IdentifiedState(modelIndex, highSpeed);
    state.BlockNumber = itemNumber;
    state.RecordNumber = itemNumber;
    state.SpectrumNumber = itemNumber;
    state.HvSwitch = kHvStates[data[2] & 0x03];
    state.LanguageIndex = int16_t((data[2] >> 2) & 0x03);
    // What the write commands send; their requests must be sendable to get a reply.
    state.RealTimeText = FormatProbeTime(7.5e8);
    state.NewProbeSerial = "SN00012345";
    state.ProgramSection = QByteArray(130, '\x5A');

    // As the transaction does before it sends: a request that cannot be sent gets no reply.
    state.CommandOk = 0;
    state.ReplyText.clear();
    const PreparedCommand command = PrepareCommand(code, state);
    FUZZ_CHECK(command.known);
    if (!command.failure.isEmpty())
        return 0;
    state.ExpectedReplyLength = command.expectedReplyLength;

    const QByteArray rest(reinterpret_cast<const char*>(data + kHeaderBytes), qsizetype(size - kHeaderBytes));
    CheckFraming(rest);
    QByteArray body = rest;
    // A framed reply echoes its command, as the probe's do, so that it reaches the parser.
    const int echoAt = ReplyBodyOffset(code, state);
    if (framed && echoAt >= 0 && echoAt < body.size())
        body[echoAt] = code.at(0).toLatin1();
    QByteArray received = framed ? ProtectFrame(body, state.BaudRate) : rest;
    bool fault = false;
    if (readFailed) {
        received = kReplyReadFailureText;
        fault = true;
    } else if (received.size() < state.ExpectedReplyLength) {
        received += kReplyTimeoutText;
        fault = true;
    }

    CountingFrontend frontend;
    const ReplyOutcome outcome = TakeReply(code, received, fault, state, frontend);
    CheckOutcome(code, outcome, received, state);
    return 0;
}
