#pragma once
// A one-shot alarm with nanosecond resolution for pacing bytes on the line.
// Millisecond timers would let every reply end up to a millisecond late,
// a few per cent of a short exchange; a timer descriptor wakes the event
// loop when the byte is due, without waiting in a loop.

#include <QObject>
#include <QSocketNotifier>
#include <memory>

namespace kestrel::sim {

class LineAlarm : public QObject {
    Q_OBJECT
public:
    explicit LineAlarm(QObject* parent = nullptr);
    ~LineAlarm() override;

    void startIn(qint64 nanoseconds);  // replaces any alarm still pending
    void stop();

signals:
    void rang();

private:
    void acknowledge();

    int fd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace kestrel::sim
