#pragma once
// Faults the probe can be told to commit, and which request each one hits.

#include "output_queue.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <random>

namespace kestrel::sim {

enum class FaultKind {
    None,
    NoReply,   // the request is swallowed
    Partial,   // only the first half of the reply, then silence
    Split,     // the reply in three pieces with short gaps
    Stray,     // three stray bytes (no "@") before the reply
    Extra,     // two extra bytes after the reply
    BadCheck,  // the CRC or sum byte is wrong
    SdFail,    // an SD block read (block 1 or more) gets no answer
    Vanish,    // the terminal disappears and the probe exits
    BadCmd,    // all but the last 11 bytes: the program's timeout text fills the length
    Late,      // the reply comes after the program has given up waiting for it
    Duplicate, // the reply comes twice, the second time a moment after the first
};
constexpr size_t kFaultKindCount = static_cast<size_t>(FaultKind::Duplicate) + 1;

// How long a late reply is held back: past the program's 900 ms timeout.
constexpr int kLateReplyMs = 1300;

std::optional<FaultKind> ParseFaultKind(const QString& name);
QStringList FaultKindNames();

// What a fault rule needs to know about the request it might hit.
struct RequestFacts {
    int number = 0;        // counted from 1 over the answered requests
    QString code;          // "C", "Z", "NT", ...
    bool sdBlockRead = false;
};

// Faults at random: each answered request that no scheduled fault hits draws
// one kind with the given percentages, from a generator seeded by the probe's
// seed, so a run with the same seed commits the same faults at the same
// requests.
class RandomFaults {
public:
    struct Rate {
        FaultKind kind = FaultKind::None;
        double percent = 0;
    };
    RandomFaults() = default;
    RandomFaults(const QList<Rate>& rates, uint32_t seed);
    FaultKind draw(const RequestFacts& request);

private:
    QList<Rate> rates_;
    std::mt19937 generator_;
};

// "drop=5,crc=2,stray=1,split=2,late=1,dup=1": percentages by fault kind
// (drop and crc stand for noreply and badcheck). Nothing, with *error set, on a bad list.
std::optional<QList<RandomFaults::Rate>> ParseFaultRates(const QString& text, QString* error);

// What the probe committed, for whoever watches a long run.
struct FaultCounts {
    int answered = 0;
    std::array<int, kFaultKindCount> byKind{};  // indexed by FaultKind
    int vanished = 0;  // the terminal went away
    int returned = 0;  // and came back
    void count(FaultKind kind) { ++byKind[static_cast<size_t>(kind)]; }
    // "answered=N noreply=N ... vanished=N returned=N present=0|1", every kind named.
    QString describe(bool present) const;
};

class FaultPlan {
public:
    // The request with this number (sdfail: the first block read from it on).
    void scheduleAt(FaultKind kind, int requestNumber);
    // The next `count` requests with this code ("*": any).
    void scheduleFor(FaultKind kind, const QString& code, int count);
    // Drops the scheduled faults; the random ones stay.
    void clear() { rules_.clear(); }
    void setRandom(const RandomFaults& random) { random_ = random; }
    // The fault for this request, if any; a matched rule is used up. A
    // scheduled fault comes before a random one.
    FaultKind take(const RequestFacts& request);

private:
    struct Rule {
        FaultKind kind = FaultKind::None;
        QString code;       // empty for numbered rules
        int atRequest = 0;  // 0 for rules by code
        int remaining = 1;
    };
    static bool Matches(const Rule& rule, const RequestFacts& request);
    static bool Expired(const Rule& rule, const RequestFacts& request);
    QList<Rule> rules_;
    RandomFaults random_;
};

// The reply bytes as they go on the wire, with the check byte spoiled on request.
QByteArray ProtectReply(const QByteArray& frame, int baudRate, bool spoilCheck);

// How a protected reply is delivered under a fault that still sends something
// (a late reply: as it goes out once its delay has passed).
QList<Piece> PiecesFor(const QByteArray& reply, FaultKind kind);

}  // namespace kestrel::sim
