#pragma once
// Which serial devices exist, checked once a second: devices matching the
// watch patterns (globs of device paths) are reported as they appear and
// vanish, so a probe plugged in later is picked up without a restart.

#include <QObject>
#include <QSet>
#include <QStringList>
#include <QTimer>

namespace kestrel::monitor {

class PortWatcher : public QObject {
    Q_OBJECT
public:
    explicit PortWatcher(QStringList patterns, QObject* parent = nullptr);

    // Reports the devices present now, then watches.
    void Start(int intervalMs = 1000);
    // The device paths matching the patterns at this moment, sorted.
    QStringList Present() const;

signals:
    void appeared(const QString& path);
    void vanished(const QString& path);

private:
    void Check();

    QStringList patterns_;
    QSet<QString> known_;
    QTimer timer_;
};

}  // namespace kestrel::monitor
