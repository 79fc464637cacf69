#pragma once
// The receive side of a command transaction, apart from the port: from the
// bytes the read collected to the checked and parsed reply. ProbeCommand runs
// it after every read, and anything that wants to feed replies without a port
// (the fuzzers) runs exactly the same code.

#include "protocol/probe_reply.h"

#include <QByteArray>
#include <QString>

namespace kestrel {

struct ApplicationState;
class Frontend;

// What the read leaves behind when the reply does not come in full: the bytes
// so far followed by the timeout text, or the read-failure text alone.
extern const QByteArray kReplyTimeoutText;      // "ERR-timeout"
extern const QByteArray kReplyReadFailureText;  // "ERR-read from COM"

enum class ReplyOutcome {
    Dropped,      // longer than expected, no "@" after its first byte: ends silently
    NoAnswer,     // shorter than expected
    BadCommand,   // the expected length, but filled by the timeout or read-failure text
    CheckFailed,  // CRC (19200) or sum byte (115200) wrong
    OtherRequest, // checked, but the reply to another request: a failed command
    Accepted,     // passed its check and went through the code's parser
};

// Applies the length rule, COBS decoding, the check and the parser of the
// code to the bytes received. Reads ExpectedReplyLength, BaudRate and the
// model variables; writes ReplyText, ReplyBytes, ReplyFault, CommandOk and
// what the parser fills. fault: the read ended by timeout or read failure.
// A failed check at 115200 calls for a new probe search, which needs the
// port: that is left to the caller. The probe echoes the first letter of the
// command as the first byte of the reply body; a reply that echoes another
// letter answered an earlier request (late or repeated) and is not parsed.
// What the console and the status line say of a reply that answered another
// request, and what ReplyText holds after it.
extern const QByteArray kReplyToOtherRequestText;
// Fails the command for a reply that answered another request.
void ReportReplyToOtherRequest(ApplicationState& state, Frontend& frontend);

// items, when given, receives the records or spectra an accepted reply carried.
ReplyOutcome TakeReply(const QString& code, const QByteArray& received, bool fault, ApplicationState& state,
                       Frontend& frontend, ReplyItems* items = nullptr);

}  // namespace kestrel
