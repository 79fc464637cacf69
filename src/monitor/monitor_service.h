#pragma once
// The monitor: one probe session per port, each on its own link engine, started
// for the ports given or for every serial device as it appears. It logs what
// happens, hands every reading to the probe's sink (the broker) and keeps the
// archive's readings thinned.

#include "monitor/monitor_config.h"
#include "monitor/monitor_log.h"
#include "monitor/probe_session.h"
#include "monitor/reading_sink.h"
#include "monitor/serial_registry.h"

#include <QObject>
#include <QTimer>

#include <map>
#include <memory>

namespace kestrel::monitor {

class PortWatcher;

class MonitorService : public QObject {
    Q_OBJECT
public:
    MonitorService(MonitorConfig config, QString archivePath, MonitorLog& log, ReadingSinkFactory sinks = {},
                   QObject* parent = nullptr);
    ~MonitorService() override;

    void Start();
    // Ends every session (each within moments) and says the probes are
    // offline. Returns once all threads have ended.
    void Stop();

    // Per port: how well its session kept the rhythm (for the benchmark).
    std::map<QString, RhythmStats> Rhythm() const;

signals:
    void readingTaken(const QString& serial);

private:
    void StartSession(const QString& port);
    void EndSession(const QString& port);
    void OnFound(const QString& port, const archive::ProbeIdentity& probe, const QString& serial);
    void OnChanged(const QString& port, const QString& previousSerial, const archive::ProbeIdentity& probe,
                   const QString& serial);
    void EndMovedSession(const QString& port, const QString& serial);
    void WarnSharedSerial(const QString& serial);
    void WarnSharedSerials();
    QStringList PortsReading(const QString& serial) const;
    void OnLost(const QString& port, const QString& serial);
    void OnReading(const QString& port, const archive::ProbeIdentity& probe, const archive::LiveReading& reading);
    void OnDownloaded(const QString& port, const DownloadReport& report);
    void OnVanished(const QString& port);
    void ThinReadings();
    void WriteStatus(bool running);

    struct Watched {
        std::unique_ptr<ProbeWatch> watch;
        std::unique_ptr<ReadingSink> sink;
        QString serial;  // as the probe reports it; empty until a probe answered on the port
        QString key;     // what its readings are kept and published under
        bool reading = false;  // the probe answers (not lost)
        bool lost = false;     // it answered once and stopped
        QDateTime lastReading;
        int downloads = 0;
        QDateTime lastDownload;
        bool lastDownloadCompleted = false;
    };

    MonitorConfig config_;
    QString archivePath_;
    MonitorLog& log_;
    ReadingSinkFactory sinks_;
    std::map<QString, Watched> sessions_;
    std::map<QString, RhythmStats> endedRhythm_;
    PortWatcher* watcher_ = nullptr;
    QTimer thinning_;
    QTimer sharedSerials_;
    QTimer status_;
    SerialRegistry registry_;
};

}  // namespace kestrel::monitor
