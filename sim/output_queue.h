#pragma once
// Delivers reply bytes in order: pieces may wait a gap after the previous one,
// and with pacing no byte leaves earlier than the baud rate allows (10 bits a
// byte). Bytes go out in chunks of about a millisecond of line time, each
// chunk at the moment its last byte has crossed the line, so a reply ends
// when its last byte is due and not up to a timer tick later. Everything is
// driven by one alarm; nothing waits in a loop.

#include "line_alarm.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <functional>

namespace kestrel::sim {

struct Piece {
    QByteArray bytes;
    int gapMs = 0;  // pause before this piece, after the previous one ended
    // With pacing: bytes of line time that pass before this piece may start,
    // the request's own time on the wire while the probe was receiving it.
    int leadBytes = 0;
};

class OutputQueue : public QObject {
    Q_OBJECT
public:
    using Writer = std::function<void(const QByteArray&)>;
    explicit OutputQueue(Writer writer, QObject* parent = nullptr);

    void setPaceBaudRate(int baudRate) { paceBaudRate_ = baudRate; }  // 0: as fast as possible
    // requestAgeNs: how long ago the request these pieces answer was read.
    // Its line time runs from then, not from when the reply was ready.
    void enqueue(const QList<Piece>& pieces, qint64 requestAgeNs = 0);
    void clear();

private:
    void pump();
    bool gapElapsed();
    bool sendDueBytes();
    qint64 phaseNs() const { return clock_.nsecsElapsed() - phaseStartNs_; }
    qint64 nsUntilLineBytes(qint64 lineBytes) const;
    void WaitForLastByteIfClose(qint64 lineBytes) const;
    qsizetype chunkBytes() const;

    Writer writer_;
    int paceBaudRate_ = 0;
    QList<Piece> pending_;
    LineAlarm alarm_;
    QElapsedTimer clock_;
    qint64 phaseStartNs_ = 0;   // on clock_: when the gap began, or when sending began
    bool sending_ = false;      // the front piece is past its gap
    qsizetype sent_ = 0;        // bytes of the front piece already written
    quint64 generation_ = 0;  // counts clear(): a write may lead to one
};

}  // namespace kestrel::sim
