#include "faults.h"

#include "protocol/framing.h"

#include <array>
#include <utility>

namespace kestrel::sim {

namespace {

constexpr int kSplitGapMs = 40;  // well inside the program's 900 ms timeout

const std::array<std::pair<const char*, FaultKind>, 9>& KindNames()
{
    static const std::array<std::pair<const char*, FaultKind>, 9> names{{
        {"noreply", FaultKind::NoReply},
        {"partial", FaultKind::Partial},
        {"split", FaultKind::Split},
        {"stray", FaultKind::Stray},
        {"extra", FaultKind::Extra},
        {"badcheck", FaultKind::BadCheck},
        {"sdfail", FaultKind::SdFail},
        {"vanish", FaultKind::Vanish},
        {"badcmd", FaultKind::BadCmd},
    }};
    return names;
}

QList<Piece> SplitInThree(const QByteArray& reply)
{
    const qsizetype third = reply.size() / 3;
    return {
        {reply.left(third), 0},
        {reply.mid(third, third), kSplitGapMs},
        {reply.mid(2 * third), kSplitGapMs},
    };
}

}  // namespace

std::optional<FaultKind> ParseFaultKind(const QString& name)
{
    for (const auto& [text, kind] : KindNames()) {
        if (name == QLatin1String(text))
            return kind;
    }
    return std::nullopt;
}

QStringList FaultKindNames()
{
    QStringList names;
    for (const auto& entry : KindNames())
        names.append(QLatin1String(entry.first));
    return names;
}

void FaultPlan::scheduleAt(FaultKind kind, int requestNumber)
{
    rules_.append({kind, QString(), requestNumber, 1});
}

void FaultPlan::scheduleFor(FaultKind kind, const QString& code, int count)
{
    rules_.append({kind, code, 0, count});
}

bool FaultPlan::Matches(const Rule& rule, const RequestFacts& request)
{
    if (rule.kind == FaultKind::SdFail && !request.sdBlockRead)
        return false;
    if (rule.atRequest > 0) {
        return rule.kind == FaultKind::SdFail ? request.number >= rule.atRequest
                                              : request.number == rule.atRequest;
    }
    return rule.code == QLatin1String("*") || rule.code == request.code;
}

bool FaultPlan::Expired(const Rule& rule, const RequestFacts& request)
{
    return rule.remaining <= 0
        || (rule.atRequest > 0 && rule.kind != FaultKind::SdFail && request.number >= rule.atRequest);
}

FaultKind FaultPlan::take(const RequestFacts& request)
{
    FaultKind chosen = FaultKind::None;
    for (Rule& rule : rules_) {
        if (chosen == FaultKind::None && Matches(rule, request)) {
            chosen = rule.kind;
            --rule.remaining;
        }
    }
    rules_.removeIf([&](const Rule& rule) { return Expired(rule, request); });
    return chosen;
}

QByteArray ProtectReply(const QByteArray& frame, int baudRate, bool spoilCheck)
{
    if (!spoilCheck)
        return ProtectFrame(frame, baudRate);
    if (baudRate == 19200) {
        QByteArray withCrc = frame;
        withCrc.append(static_cast<char>(Crc8(frame) ^ 0xFF));
        return CobsEncode(withCrc);
    }
    QByteArray reply = frame;
    reply.append(static_cast<char>(SumByte(frame) ^ 0xFF));
    return reply;
}

QList<Piece> PiecesFor(const QByteArray& reply, FaultKind kind)
{
    switch (kind) {
    case FaultKind::Partial:
        return {{reply.left(reply.size() / 2), 0}};
    case FaultKind::Split:
        return SplitInThree(reply);
    case FaultKind::Stray:
        return {{QByteArray("\x11\x7E\xA5", 3) + reply, 0}};
    case FaultKind::Extra:
        return {{reply + QByteArray("\x0D\x0A", 2), 0}};
    case FaultKind::BadCmd:
        return {{reply.left(std::max<qsizetype>(0, reply.size() - 11)), 0}};
    default:
        return {{reply, 0}};
    }
}

}  // namespace kestrel::sim
