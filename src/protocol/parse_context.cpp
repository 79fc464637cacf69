#include "protocol/parse_context.h"

#include "protocol/reply_layouts.h"
#include "shell/application_state.h"
#include "shell/frontend.h"

namespace kestrel {
namespace {

const QString kCrLf = QStringLiteral("\r\n");

ReplyWalker::FailureSink ReportTo(ApplicationState& state, Frontend& frontend)
{
    return [&state, &frontend](const QString& description) {
        state.CommandOk = 0;
        frontend.appendConsole(kCrLf + description);
    };
}

}  // namespace

ParseContext::ParseContext(ApplicationState& state, Frontend& frontend)
    : state(state),
      frontend(frontend),
      walker(state.ReplyBytes, state.ReplyText.size(), ReportTo(state, frontend))
{
}

bool ParseContext::highSpeed() const
{
    return state.BaudRate == 115200;
}

int ParseContext::base() const
{
    return highSpeed() ? kFastBase : kSlowBase;
}

void ParseContext::lines(const QStringList& texts)
{
    for (const QString& text : texts)
        frontend.appendConsole(kCrLf + text);
}

void ParseContext::blockLines(const QStringList& texts)
{
    frontend.appendConsole(kCrLf);
    for (const QString& text : texts)
        frontend.appendConsole(text + kCrLf);
}

void ParseContext::replyLine()
{
    frontend.appendConsole(kCrLf + QString::fromLatin1(state.ReplyText));
}

}  // namespace kestrel
