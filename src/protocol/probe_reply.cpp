#include "protocol/probe_reply.h"

namespace kestrel {

QString ProbeReply::Problem() const
{
    switch (status) {
    case ReplyStatus::Ok: return QString();
    case ReplyStatus::NotSent: return QStringLiteral("the command was not sent");
    case ReplyStatus::PortFailure: return QStringLiteral("the port failed");
    case ReplyStatus::Timeout: return QStringLiteral("no complete reply in time");
    case ReplyStatus::Dropped: return QStringLiteral("an unreadable reply");
    case ReplyStatus::BadCheck: return QStringLiteral("the reply failed its check");
    case ReplyStatus::WrongCommandLetter: return QStringLiteral("the reply answered another command");
    case ReplyStatus::Stale: return QStringLiteral("the reply repeated an earlier one");
    case ReplyStatus::Malformed: return QStringLiteral("the reply's fields could not be read");
    }
    return QString();
}

}  // namespace kestrel
