#include "protocol/command_table.h"

#include "protocol/models.h"
#include "protocol/plain_decimal.h"
#include "protocol/request_bodies.h"
#include "shell/application_state.h"

#include <array>

namespace kestrel {
namespace {

// How a reply length departs from the two speed columns of the table.
enum class LengthRule {
    Fixed,
    ClockModel,    // T: reply and length field as the model has them, at either speed
    RecordForm,    // Z: 516 bytes for an SD block
    SpectrumForm,  // S: 516 bytes for an SD block other than block 0
    HvByte,        // W: one more with HasHvSwitch
    GpsByte,       // U: one more when the model carries the GPS byte
    NReply,        // N commands: as the model has them
};

// Z and S name the item they ask for in their action text.
enum class ActionNumber { None, Record, Spectrum };

using BodyBuilder = RequestBody (*)(ApplicationState&);

struct CommandEntry {
    const char* code;
    const char* actionText;
    int32_t replyAt19200;
    int32_t replyAt115200;
    float timeoutMs;
    LengthRule lengthRule = LengthRule::Fixed;
    BodyBuilder body = nullptr;  // none: the body is the code alone
    ActionNumber actionNumber = ActionNumber::None;
};

constexpr float kShort = 900;
constexpr float kLong = 9000;  // deleting and initialising take the probe a while
constexpr int32_t kSdBlockReplyLength = 516;

// In the order of the service console, then the bootloader commands.
const std::array<CommandEntry, 20> kCommands{{
    {"C", "Code of device.", 26, 25, kShort},
    {"D", "Actual data.", 50, 66, kShort},
    {"NI", "Initialization of measurement.", 6, 5, kLong, LengthRule::NReply},
    {"NS", "Deletion of spectrum measurement.", 6, 5, kLong, LengthRule::NReply},
    {"NV", "Deletion of spectra and records.", 6, 5, kLong, LengthRule::NReply},
    {"S", "Read Spectrum No.: ", 108, 107, kShort, LengthRule::SpectrumForm,
     [](ApplicationState& s) { return SpectrumBody(s); }, ActionNumber::Spectrum},
    {"W", "Reading of servis parameters", 17, 16, kShort, LengthRule::HvByte},
    {"w", "Writing of servis parameters", 6, 5, kShort, LengthRule::Fixed,
     [](ApplicationState& s) { return ServiceBlockBody(s); }},
    {"U", "Reading of user parameters.", 12, 11, kShort, LengthRule::GpsByte},
    {"u", "writing of user parameters.", 6, 5, kShort, LengthRule::Fixed,
     [](ApplicationState& s) { return UserBlockBody(s); }},
    {"T", "Read real time.", 17, 17, kShort, LengthRule::ClockModel},
    {"t", "writing of real time.", 6, 5, kShort, LengthRule::Fixed,
     [](ApplicationState& s) { return ClockBody(s); }},
    {"V", "Read Serial Number.", 16, 15, kShort},
    {"v", "Write Serial Number.", 6, 5, kShort, LengthRule::Fixed,
     [](ApplicationState& s) { return SerialNumberBody(s); }},
    {"Z", "Read record No.: ", 34, 37, kShort, LengthRule::RecordForm,
     [](ApplicationState& s) { return RecordBody(s); }, ActionNumber::Record},
    {"NZ", "Deletion of records.", 6, 5, kLong, LengthRule::NReply},
    {"NT", "Deletion of spectra and records.", 5, 5, kLong, LengthRule::NReply},
    {"B", "To BOOTLOADER.", 5, 6, kShort},
    {"R", "Reset.", 5, 6, kShort},
    {"P", "Write section of program.", 5, 6, kShort, LengthRule::Fixed,
     [](ApplicationState& s) { return ProgramSectionBody(s); }},
}};

const CommandEntry* FindCommand(const QString& code)
{
    for (const CommandEntry& entry : kCommands) {
        if (code == QLatin1String(entry.code))
            return &entry;
    }
    return nullptr;
}

bool AtHighSpeed(const ApplicationState& state)
{
    return state.BaudRate == 115200;
}

int32_t ExpectedReplyLength(const CommandEntry& entry, const ApplicationState& state)
{
    const int32_t length = AtHighSpeed(state) ? entry.replyAt115200 : entry.replyAt19200;
    const ProbeModel model = ModelOf(state);
    switch (entry.lengthRule) {
    case LengthRule::Fixed:
        return length;
    case LengthRule::ClockModel:
        return model.clockReplyLength != 0 ? model.clockReplyLength : length;
    case LengthRule::RecordForm:
        return model.sdBlocks ? kSdBlockReplyLength : length;
    case LengthRule::SpectrumForm:
        return model.sdBlocks && BlockIndex(state) != 0 ? kSdBlockReplyLength : length;
    case LengthRule::HvByte:
        return state.HasHvSwitch ? length + 1 : length;
    case LengthRule::GpsByte:
        return model.gpsByte ? length + 1 : length;
    case LengthRule::NReply:
        return model.nReplyLength != 0 ? model.nReplyLength : length;
    }
    return length;
}

bool UsesTwoByteLength(const CommandEntry& entry, const ApplicationState& state)
{
    if (entry.lengthRule == LengthRule::ClockModel)
        return ModelOf(state).clockLengthField == 2;
    return AtHighSpeed(state);
}

QString ActionText(const CommandEntry& entry, const ApplicationState& state)
{
    const QString fixed = QString::fromLatin1(entry.actionText);
    if (entry.actionNumber == ActionNumber::None)
        return fixed;
    if (ModelOf(state).sdBlocks)
        return QStringLiteral("Read bloc No.: ") + PlainDecimal(state.BlockNumber);
    const float number = entry.actionNumber == ActionNumber::Record ? state.RecordNumber : state.SpectrumNumber;
    return fixed + PlainDecimal(number);
}

}  // namespace

PreparedCommand PrepareCommand(const QString& code, ApplicationState& state)
{
    PreparedCommand command;
    const CommandEntry* entry = FindCommand(code);
    if (!entry)
        return command;
    command.known = true;
    command.actionText = ActionText(*entry, state);
    command.expectedReplyLength = ExpectedReplyLength(*entry, state);
    command.timeoutMs = entry->timeoutMs;
    command.twoByteLength = UsesTwoByteLength(*entry, state);
    if (!entry->body) {
        command.body = QByteArray(entry->code);
        return command;
    }
    const RequestBody body = entry->body(state);
    command.body = body.bytes;
    command.failure = body.failure;
    return command;
}

int ReplyBodyOffset(const QString& code, const ApplicationState& state)
{
    const CommandEntry* entry = FindCommand(code);
    if (!entry)
        return -1;
    return UsesTwoByteLength(*entry, state) ? 3 : 2;
}

QStringList CommandCodes()
{
    QStringList codes;
    for (const CommandEntry& entry : kCommands)
        codes << QString::fromLatin1(entry.code);
    return codes;
}

}  // namespace kestrel
