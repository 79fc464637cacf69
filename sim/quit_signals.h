#pragma once
// SIGINT and SIGTERM quit the event loop, so that a run that is stopped
// still reports its counts and removes its link. The handler only writes a
// byte into a pipe; the loop reads it.

#include <QObject>
#include <QSocketNotifier>
#include <memory>

namespace kestrel::sim {

class QuitSignals : public QObject {
    Q_OBJECT
public:
    explicit QuitSignals(QObject* parent = nullptr);
    ~QuitSignals() override;

private:
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace kestrel::sim
