#pragma once
// Control lines on standard input, answers on standard output. The end of
// standard input means the one who started the probe is gone.

#include <QByteArray>
#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <memory>

namespace kestrel::sim {

class ControlChannel : public QObject {
    Q_OBJECT
public:
    explicit ControlChannel(QObject* parent = nullptr) : QObject(parent) {}

    void start();
    void stop() { notifier_.reset(); }
    // One line on standard output, flushed at once: a test may be waiting for it.
    static void Say(const QString& line);

signals:
    void lineReceived(const QString& line);
    void inputClosed();

private:
    void readInput();

    std::unique_ptr<QSocketNotifier> notifier_;
    QByteArray pending_;
};

}  // namespace kestrel::sim
