#pragma once
// One handling of SIGINT, SIGTERM and SIGHUP for every command. A command
// that can end between its steps holds StopRequests while it runs: the first
// signal then asks it to stop, and it keeps what it read and says so. A
// second signal, or a signal while no command holds StopRequests, ends the
// program as the signal would, after giving the terminal its echo back.

#include <QObject>

#include <atomic>
#include <csignal>
#include <memory>

class QSocketNotifier;

namespace kestrel::cli {

// Once, before any command runs.
void InstallSignalHandling();

class StopRequests : public QObject {
    Q_OBJECT
public:
    StopRequests();
    ~StopRequests() override;
    StopRequests(const StopRequests&) = delete;
    StopRequests& operator=(const StopRequests&) = delete;

    // Set by the first signal, for loops that look between their steps.
    static std::atomic<int>* Flag();

signals:
    // The first signal, as an event for a command waiting in its event loop.
    void raised();

private:
    std::unique_ptr<QSocketNotifier> notifier_;
};

// The terminal does not echo what is typed meanwhile (a password); a signal
// in between gives the echo back before the program ends.
class EchoOff {
public:
    EchoOff();
    ~EchoOff();
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;
    bool Active() const { return active_; }

private:
    bool active_ = false;
};

}  // namespace kestrel::cli
