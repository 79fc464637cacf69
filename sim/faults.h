#pragma once
// Faults the probe can be told to commit, and which request each one hits.

#include "output_queue.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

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
};

std::optional<FaultKind> ParseFaultKind(const QString& name);
QStringList FaultKindNames();

// What a fault rule needs to know about the request it might hit.
struct RequestFacts {
    int number = 0;        // counted from 1 over the answered requests
    QString code;          // "C", "Z", "NT", ...
    bool sdBlockRead = false;
};

class FaultPlan {
public:
    // The request with this number (sdfail: the first block read from it on).
    void scheduleAt(FaultKind kind, int requestNumber);
    // The next `count` requests with this code ("*": any).
    void scheduleFor(FaultKind kind, const QString& code, int count);
    void clear() { rules_.clear(); }
    // The fault for this request, if any; a matched rule is used up.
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
};

// The reply bytes as they go on the wire, with the check byte spoiled on request.
QByteArray ProtectReply(const QByteArray& frame, int baudRate, bool spoilCheck);

// How a protected reply is delivered under a fault that still sends something.
QList<Piece> PiecesFor(const QByteArray& reply, FaultKind kind);

}  // namespace kestrel::sim
