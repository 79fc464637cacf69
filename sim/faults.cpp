#include "faults.h"

#include "protocol/framing.h"

#include <QHash>

#include <array>
#include <utility>

namespace kestrel::sim {

namespace {

constexpr int kSplitGapMs = 40;  // well inside the program's 900 ms timeout
// The second copy of a repeated reply: after the program took the first one,
// in time to meet its next request.
constexpr int kDuplicateGapMs = 25;
// Random faults draw from their own stream, so asking for them leaves the
// measured data of a seed unchanged.
constexpr uint32_t kRandomFaultStream = 0x5A17F00Du;

// The short names a long run's fault mix is usually written with.
const QHash<QString, QString>& RateAliases()
{
    static const QHash<QString, QString> aliases{
        {QStringLiteral("drop"), QStringLiteral("noreply")},
        {QStringLiteral("crc"), QStringLiteral("badcheck")},
        {QStringLiteral("duplicate"), QStringLiteral("dup")},
    };
    return aliases;
}

const std::array<std::pair<const char*, FaultKind>, 11>& KindNames()
{
    static const std::array<std::pair<const char*, FaultKind>, 11> names{{
        {"noreply", FaultKind::NoReply},
        {"partial", FaultKind::Partial},
        {"split", FaultKind::Split},
        {"stray", FaultKind::Stray},
        {"extra", FaultKind::Extra},
        {"badcheck", FaultKind::BadCheck},
        {"sdfail", FaultKind::SdFail},
        {"vanish", FaultKind::Vanish},
        {"badcmd", FaultKind::BadCmd},
        {"late", FaultKind::Late},
        {"dup", FaultKind::Duplicate},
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
    const QString canonical = RateAliases().value(name, name);
    for (const auto& [text, kind] : KindNames()) {
        if (canonical == QLatin1String(text))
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
    return chosen == FaultKind::None ? random_.draw(request) : chosen;
}

RandomFaults::RandomFaults(const QList<Rate>& rates, uint32_t seed)
    : rates_(rates), generator_(seed ^ kRandomFaultStream)
{
}

FaultKind RandomFaults::draw(const RequestFacts& request)
{
    if (rates_.isEmpty())
        return FaultKind::None;
    double roll = std::uniform_real_distribution<double>(0.0, 100.0)(generator_);
    for (const Rate& rate : rates_) {
        if (roll < rate.percent)
            return rate.kind == FaultKind::SdFail && !request.sdBlockRead ? FaultKind::None : rate.kind;
        roll -= rate.percent;
    }
    return FaultKind::None;
}

std::optional<QList<RandomFaults::Rate>> ParseFaultRates(const QString& text, QString* error)
{
    QList<RandomFaults::Rate> rates;
    double total = 0;
    for (const QString& item : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString name = item.section(QLatin1Char('='), 0, 0).trimmed();
        bool ok = false;
        const double percent = item.section(QLatin1Char('='), 1).toDouble(&ok);
        const std::optional<FaultKind> kind = ParseFaultKind(name);
        if (!kind || *kind == FaultKind::Vanish || !ok || percent < 0 || percent > 100) {
            *error = QStringLiteral("\"%1\" is not KIND=PERCENT with a kind other than vanish").arg(item);
            return std::nullopt;
        }
        rates.append({*kind, percent});
        total += percent;
    }
    if (total > 100) {
        *error = QStringLiteral("the percentages add up to more than 100");
        return std::nullopt;
    }
    return rates;
}

QString FaultCounts::describe(bool present) const
{
    QStringList parts{QStringLiteral("answered=%1").arg(answered)};
    for (const auto& [name, kind] : KindNames()) {
        if (kind != FaultKind::Vanish)
            parts << QStringLiteral("%1=%2").arg(QLatin1String(name)).arg(byKind[static_cast<size_t>(kind)]);
    }
    parts << QStringLiteral("vanished=%1").arg(vanished) << QStringLiteral("returned=%1").arg(returned)
          << QStringLiteral("present=%1").arg(present ? 1 : 0);
    return parts.join(QLatin1Char(' '));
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
    case FaultKind::Duplicate:
        return {{reply, 0}, {reply, kDuplicateGapMs}};
    default:
        return {{reply, 0}};
    }
}

}  // namespace kestrel::sim
