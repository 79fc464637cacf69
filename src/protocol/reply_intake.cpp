#include "protocol/reply_intake.h"

#include "protocol/command_table.h"
#include "protocol/framing.h"
#include "protocol/reply_parsers.h"
#include "shell/application_state.h"
#include "shell/frontend.h"
#include "shell/string_table.h"

#include <algorithm>

namespace kestrel {

const QByteArray kReplyTimeoutText("ERR-timeout");
const QByteArray kReplyReadFailureText("ERR-read from COM");
const QByteArray kReplyToOtherRequestText("Error - reply to another command");

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QByteArray kNoAnswer("Error - NO answer");
const QByteArray kBadCommand("ERR-Bad command");
const QByteArray kCrcError("Error CRC");

QString Latin1(const QByteArray& bytes) { return QString::fromLatin1(bytes); }

void FillReplyBytes(ApplicationState& state, const QByteArray& reply)
{
    QVector<int32_t>& bytes = state.ReplyBytes;
    std::fill(bytes.begin(), bytes.end(), 0);
    const qsizetype count = std::min<qsizetype>(reply.size(), bytes.size() - 1);
    for (qsizetype i = 0; i < count; ++i)
        bytes[i + 1] = static_cast<uint8_t>(reply[i]);
}

void Unpack(ApplicationState& state, QByteArray reply)
{
    if (state.BaudRate == 19200)
        reply = CobsDecode(reply);
    state.ReplyText = reply;
    FillReplyBytes(state, reply);
}

void ReportBadCommand(const QString& code, ApplicationState& state, Frontend& frontend)
{
    state.ReplyText = kBadCommand;
    frontend.appendConsole(kCrLf + kCrLf + Latin1(kBadCommand) + kCrLf);
    frontend.setMainStatus(Latin1(kBadCommand));
    const bool blockRead = (code == QLatin1String("Z") || code == QLatin1String("S")) && state.BlockNumber >= 1;
    if (blockRead) {
        state.SdCardReadable = 0;
        frontend.showMessage(LocalText(78, state.LanguageIndex), MessageIcon::Critical);
    }
}

// The length rule and the unpacking into ReplyBytes.
ReplyOutcome AcceptReply(const QString& code, const QByteArray& reply, bool fault, ApplicationState& state,
                         Frontend& frontend)
{
    state.ReplyFault = fault ? 1 : 0;
    state.ReplyText = reply;
    const qsizetype n = reply.size();
    const qsizetype e = state.ExpectedReplyLength;
    if (n > e) {
        if (reply.indexOf('@', 1) < 1)
            return ReplyOutcome::Dropped;
        Unpack(state, reply.mid(reply.indexOf('@')));
        return ReplyOutcome::Accepted;
    }
    if (n < e) {
        frontend.appendConsole(Latin1(reply) + kCrLf + kCrLf);
        state.ReplyText = kNoAnswer;
        frontend.setMainStatus(Latin1(kNoAnswer));
        return ReplyOutcome::NoAnswer;
    }
    Unpack(state, reply);
    if (state.ReplyFault == 1) {
        ReportBadCommand(code, state, frontend);
        return ReplyOutcome::BadCommand;
    }
    return ReplyOutcome::Accepted;
}

bool CheckReply(const QString& code, ApplicationState& state, Frontend& frontend)
{
    if (!ReplyCheckPasses(state.ReplyText, state.BaudRate)) {
        state.ReplyText = kCrcError;
        frontend.appendConsole(kCrLf + Latin1(kCrcError));
        frontend.setMainStatus(frontend.mainStatus() + QStringLiteral(" > ") + Latin1(kCrcError));
        return false;
    }
    frontend.appendConsole(kCrLf + QStringLiteral("CRC Ok!"));
    if (code != QLatin1String("Z") && code != QLatin1String("S"))
        frontend.setMainStatus(frontend.mainStatus() + QStringLiteral(" > CRC Ok!"));
    state.CommandOk = 1;
    return true;
}

// Replies without a body (the shortest confirmations at 19200) have nothing to echo.
bool EchoesCode(const QString& code, const ApplicationState& state)
{
    const int offset = ReplyBodyOffset(code, state);
    const qsizetype checkBytes = state.BaudRate == 19200 ? 2 : 1;  // CRC and delimiter, or the sum
    if (offset < 0 || code.isEmpty() || state.ReplyText.size() - checkBytes <= offset)
        return true;
    return state.ReplyText.at(offset) == code.at(0).toLatin1();
}

}  // namespace

void ReportReplyToOtherRequest(ApplicationState& state, Frontend& frontend)
{
    state.CommandOk = 0;
    state.ReplyText = kReplyToOtherRequestText;
    frontend.appendConsole(kCrLf + Latin1(kReplyToOtherRequestText));
    frontend.setMainStatus(frontend.mainStatus() + QStringLiteral(" > ") + Latin1(kReplyToOtherRequestText));
}

ReplyOutcome TakeReply(const QString& code, const QByteArray& received, bool fault, ApplicationState& state,
                       Frontend& frontend, ReplyItems* items)
{
    const ReplyOutcome accepted = AcceptReply(code, received, fault, state, frontend);
    if (accepted != ReplyOutcome::Accepted)
        return accepted;
    if (!CheckReply(code, state, frontend))
        return ReplyOutcome::CheckFailed;
    if (!EchoesCode(code, state)) {
        ReportReplyToOtherRequest(state, frontend);
        return ReplyOutcome::OtherRequest;
    }
    ReplyItems parsed = ParseReply(code, state, frontend);
    if (items)
        *items = std::move(parsed);
    return ReplyOutcome::Accepted;
}

}  // namespace kestrel
