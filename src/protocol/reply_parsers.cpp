#include "protocol/reply_parsers.h"

#include "protocol/parse_context.h"

namespace kestrel {
namespace {

// The bootloader and initialisation replies carry nothing to store, but
// service staff read them on the console.
void EchoReply(ParseContext& context)
{
    context.replyLine();
}

struct ParserEntry {
    const char* code;
    void (*parse)(ParseContext&);
};

// Codes not listed (v, t, w, u, NT, NV, NS, NZ) have no reply data.
const ParserEntry kParsers[] = {
    {"C", ParseCode},         {"V", ParseSerial},       {"D", ParseLiveData},
    {"T", ParseClock},        {"Z", ParseRecords},      {"S", ParseSpectra},
    {"W", ParseServiceBlock}, {"U", ParseUserBlock},    {"B", EchoReply},
    {"R", EchoReply},         {"P", EchoReply},         {"NI", EchoReply},
};

}  // namespace

ReplyItems ParseReply(const QString& code, ApplicationState& state, Frontend& frontend)
{
    for (const ParserEntry& entry : kParsers) {
        if (code == QLatin1String(entry.code)) {
            ParseContext context(state, frontend);
            entry.parse(context);
            return context.items;
        }
    }
    return {};
}

}  // namespace kestrel
