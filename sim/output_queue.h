#pragma once
// Delivers reply bytes in order: pieces may wait a gap after the previous one,
// and with pacing no byte leaves earlier than the baud rate allows (10 bits a
// byte). Everything is driven by one timer; nothing waits in a loop.

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QTimer>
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
    void enqueue(const QList<Piece>& pieces);
    void clear();

private:
    void pump();
    bool gapElapsed();
    bool sendDueBytes();
    qint64 msUntilNextByte() const;

    Writer writer_;
    int paceBaudRate_ = 0;
    QList<Piece> pending_;
    QTimer timer_;
    QElapsedTimer phaseClock_;  // since the gap began, or since sending began
    bool sending_ = false;      // the front piece is past its gap
    qsizetype sent_ = 0;        // bytes of the front piece already written
};

}  // namespace kestrel::sim
