#pragma once
// Reply parsers: walk the reply layout of a code over ReplyBytes, fill the
// state and write the console dump.

#include "protocol/probe_reply.h"

#include <QString>

namespace kestrel {

struct ApplicationState;
class Frontend;

// Runs after an accepted reply (CommandOk = 1). A field that does not fit its
// variable is a run-time failure: CommandOk becomes 0, CR LF + a description
// goes to the console, and the remaining fields are still parsed. Codes
// without reply data do nothing; B, R, P and NI echo the reply to the console.
ReplyItems ParseReply(const QString& code, ApplicationState& state, Frontend& frontend);

}  // namespace kestrel
