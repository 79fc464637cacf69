#pragma once
// A USB serial adapter between the probe and the PC, as common chips behave:
// what the probe sends is held in the chip and passed on only when a packet's
// payload is full or the latency timer has run since the first byte held.
// With no latency set, bytes pass at once, as over a plain serial line.

#include "line_alarm.h"

#include <QByteArray>
#include <QObject>
#include <functional>

namespace kestrel::sim {

class UsbAdapter : public QObject {
    Q_OBJECT
public:
    // A full-speed USB packet is 64 bytes, two of which the chip fills with its line status.
    static constexpr int kPacketPayload = 62;

    using Writer = std::function<void(const QByteArray&)>;
    explicit UsbAdapter(Writer writer, QObject* parent = nullptr);

    void setLatencyMs(int ms) { latencyNs_ = qint64(ms) * 1000000; }  // 0: no adapter
    void pass(const QByteArray& bytes);
    // What the chip holds is lost with the session that would have read it.
    void clear();

private:
    void sendFullPackets();
    void timerRanOut();

    Writer writer_;
    qint64 latencyNs_ = 0;
    QByteArray held_;
    LineAlarm alarm_;
    quint64 generation_ = 0;  // counts clear(): a write may lead to one
};

}  // namespace kestrel::sim
