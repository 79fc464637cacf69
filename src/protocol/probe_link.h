#pragma once
// One road to the probe: every exchange is one call of ProbeCommand,
// synchronous for its caller. Where a link engine runs the link, every call
// is made on the engine's thread from one of its requests, and the queue's
// order is who holds the link (see link_engine.h).

#include "protocol/probe_reply.h"

#include <QString>

#include <functional>

namespace kestrel {

struct ApplicationState;
class Frontend;
class RS_Comm;
class PortDirectory;
class LinkEngine;

class ProbeLink {
public:
    ProbeLink(ApplicationState& state, Frontend& frontend, RS_Comm& comm, PortDirectory& directory);
    ~ProbeLink();

    // One exchange. The returned value says how it went; CommandOk, ReplyText
    // and what the parser fills are set from the same exchange for the screens.
    ProbeReply ProbeCommand(const QString& code);
    // How the last exchange went: what a sequence that goes on from the
    // previous exchange (a tick's, or its own) decides on.
    const ProbeReply& LastReply() const { return lastReply_; }
    // Work that runs once in the next exchange, when the probe has begun to
    // answer (or its reply has failed), before the rest of the reply is read:
    // a reply takes many milliseconds on the line, so what is done meanwhile
    // costs the exchange nothing. Done then, and not at once after the
    // request, it keeps away from the moments the probe and the program wake
    // up to take each other's bytes. A request that is never written leaves
    // it waiting; an empty function takes it back.
    void SetWorkWhileReplyIsOnLine(std::function<void()> work) { whileOnLine_ = std::move(work); }
    // True while a transaction or a probe search holds the link.
    bool InUse() const { return inUse_ > 0; }

    ApplicationState& state() { return state_; }
    Frontend& frontend() { return frontend_; }
    RS_Comm& comm() { return comm_; }
    PortDirectory& directory() { return directory_; }

    // Marks the link as used by a probe search or a transaction.
    class Hold {
    public:
        explicit Hold(ProbeLink& link) : link_(link) { ++link_.inUse_; }
        ~Hold() { link_.LetGo(); }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
    private:
        ProbeLink& link_;
    };

    // Marks a probe search. A search never starts inside a search: a port
    // that fails its check while searched is given up, not searched again.
    class Search {
    public:
        explicit Search(ProbeLink& link) : hold_(link), link_(link) { ++link_.searching_; }
        ~Search() { --link_.searching_; }
        Search(const Search&) = delete;
        Search& operator=(const Search&) = delete;
    private:
        Hold hold_;
        ProbeLink& link_;
    };
    bool Searching() const { return searching_ > 0; }

    // A call that arrives from an event the link let run, in the middle of
    // another exchange, must not touch the link.
    bool MustRefuse() const;
    void Refuse(const QString& what);

    // The engine that runs this link's requests while there is one.
    LinkEngine* Engine() const { return engine_; }
    void SetEngine(LinkEngine* engine) { engine_ = engine; }

private:
    void announce(const QString& actionText);
    void runWorkWhileOnLine();
    ProbeReply exchange(const QString& code);
    bool ensurePortOpen();
    bool writeFrame();
    QByteArray readReply(bool& fault, bool& portFailed);
    // A new probe search at 115200, as the transaction's own after a failed check.
    void afterFailedCheck(const QString& code);
    bool isStaleItemReply(const QString& code, const QByteArray& reply) const;
    void rememberItemReply(const QString& code, const QByteArray& reply);
    void dropLines();
    QString portLabel() const;
    void LetGo();

    ApplicationState& state_;
    Frontend& frontend_;
    RS_Comm& comm_;
    PortDirectory& directory_;
    int inUse_ = 0;
    std::function<void()> whileOnLine_;
    LinkEngine* engine_ = nullptr;
    int searching_ = 0;
    ProbeReply lastReply_;
    // The last record or spectrum request and its reply: items carry no
    // number, so a repeat of that reply to another item is caught by its bytes.
    QByteArray lastItemRequest_;
    QByteArray lastItemReply_;
};

}  // namespace kestrel
