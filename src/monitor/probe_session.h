#pragma once
// One probe on one port, watched through a link engine of its own: the live
// values at the probe's rhythm, and now and then a download into the
// archive. Each watch has its whole link (state, port, protocol) on the
// engine's thread, so its waits never hold up another probe; it speaks to
// the rest of the monitor only through its signals, which arrive queued in
// the monitor's thread.

#include "archive/archive.h"
#include "monitor/serial_registry.h"

#include <QMetaType>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>

namespace kestrel {
class LinkEngine;
}

namespace kestrel::monitor {

struct SessionSettings {
    QString port;                 // device path
    QString archivePath;          // ARCHIVE/archive.sqlite
    int liveIntervalMs = 1500;
    int searchIntervalMs = 1000;
    qint64 downloadEverySeconds = 0;  // 0: never
    SerialRegistry* registry = nullptr;  // shared by the monitor's sessions; none: the serial is the key
};

struct DownloadReport {
    QString serial;
    qint64 recordsAdded = 0, recordsKnown = 0;
    qint64 spectraAdded = 0, spectraKnown = 0;
    archive::AddCounts records, spectra;  // the archive's whole account
    QString clock;                        // the probe clock's offset, as measured
    bool clockDiffers = false;            // not the PC's offset now
    bool completed = false;
    QString problem;  // why it did not complete
};

// How well the session kept its rhythm while it read live values.
struct RhythmStats {
    qint64 ticks = 0;
    qint64 readings = 0;
    qint64 latestTickMs = 0;  // the largest delay of a tick past its due time
};

class ProbeSession;
struct WatchLink;

class ProbeWatch : public QObject {
    Q_OBJECT
public:
    explicit ProbeWatch(SessionSettings settings, QObject* parent = nullptr);
    // Stops the watch and waits for its engine to end.
    ~ProbeWatch() override;

    const SessionSettings& Settings() const { return settings_; }
    void Start();
    // Asks the session to end: the exchange under way fails at once and
    // nothing more is asked of the probe. Safe to call from any thread, any time.
    void RequestStop();
    // Waits for the engine's thread to end; the rhythm is then final.
    void Finish();
    RhythmStats Rhythm() const;

signals:
    // probe.serial is the key the probe's readings are kept and published
    // under; serial is what the probe reports (they differ for a second probe
    // reporting a serial another port reads already).
    void found(const QString& port, const kestrel::archive::ProbeIdentity& probe, const QString& serial);
    // Another probe answers on the port the session was reading.
    void changed(const QString& port, const QString& previousSerial, const kestrel::archive::ProbeIdentity& probe,
                 const QString& serial);
    void lost(const QString& port, const QString& serial);
    void reading(const QString& port, const kestrel::archive::ProbeIdentity& probe,
                 const kestrel::archive::LiveReading& reading);
    void downloadStarted(const QString& port, const QString& serial);
    void downloaded(const QString& port, const kestrel::monitor::DownloadReport& report);
    void problem(const QString& port, const QString& text);
    // What the core tells a user during a download (a warning, a refusal).
    void told(const QString& port, const QString& text);

private:
    void StartSession();
    void EndSession();

    SessionSettings settings_;
    std::atomic<bool> stopRequested_{false};
    std::unique_ptr<WatchLink> link_;
    std::unique_ptr<ProbeSession> session_;  // made, used and ended on the engine's thread
    std::unique_ptr<LinkEngine> engine_;
    mutable std::mutex mutex_;
    RhythmStats lastRhythm_;
};

}  // namespace kestrel::monitor

Q_DECLARE_METATYPE(kestrel::archive::ProbeIdentity)
Q_DECLARE_METATYPE(kestrel::archive::LiveReading)
Q_DECLARE_METATYPE(kestrel::monitor::DownloadReport)
