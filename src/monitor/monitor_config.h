#pragma once
// What a monitor watches and how often, from its INI file and the command
// line. Secrets (the broker's password) only ever come from the file.

#include <QString>
#include <QStringList>

#include <optional>

namespace kestrel::monitor {

struct MonitorConfig {
    // Explicit device paths; empty: every serial device as it comes and goes.
    QStringList ports;
    // Where the monitor looks for devices when no port is given: file name
    // patterns of device nodes (globs), checked as they appear and vanish.
    QStringList watchPatterns = DefaultWatchPatterns();
    qint64 downloadEverySeconds = 24 * 3600;  // 0: never
    int liveIntervalMs = 1500;
    int searchIntervalMs = 1000;
    // How often a serial that two ports report is warned of again.
    int sharedSerialWarningEveryMs = 3600 * 1000;
    QString dataDir;       // empty: the per-user data folder
    QString configFile;    // the INI file the settings came from, if any
    bool json = false;     // log lines as JSON objects
    QString statusFile;    // where the running monitor keeps its status; empty: nowhere
    QString brokerAddress; // the broker as the status names it (no password)
    int statusEveryMs = 2000;

    static QStringList DefaultWatchPatterns();
};

// The status file of a monitor whose data folder is dataDir.
QString StatusFilePath(const QString& dataDir);

// "24h", "30m", "90s", "7d", "1h30m", "0" or plain seconds. Nothing for a
// text that is no duration.
std::optional<qint64> ParseDuration(const QString& text);

// Reads the [monitor] group of an INI file into config; false with error
// when the file cannot be read or a value is not understood.
bool LoadMonitorConfig(const QString& path, MonitorConfig* config, QString* error);

}  // namespace kestrel::monitor
