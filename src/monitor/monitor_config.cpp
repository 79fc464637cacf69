#include "monitor/monitor_config.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>

namespace kestrel::monitor {

QStringList MonitorConfig::DefaultWatchPatterns()
{
    return {QStringLiteral("/dev/ttyUSB*"), QStringLiteral("/dev/ttyACM*")};
}

QString StatusFilePath(const QString& dataDir)
{
    return QDir(dataDir).filePath(QStringLiteral("monitor-status.json"));
}

std::optional<qint64> ParseDuration(const QString& text)
{
    const QString t = text.trimmed().toLower();
    bool plain = false;
    const qint64 seconds = t.toLongLong(&plain);
    if (plain)
        return seconds >= 0 ? std::optional<qint64>(seconds) : std::nullopt;
    static const QRegularExpression part(QStringLiteral("(\\d+)([dhms])"));
    qint64 total = 0;
    qsizetype at = 0;
    for (auto it = part.globalMatch(t); it.hasNext();) {
        const auto m = it.next();
        if (m.capturedStart() != at)
            return std::nullopt;
        at = m.capturedEnd();
        const qint64 unit = m.captured(2) == QLatin1String("d")   ? 86400
                            : m.captured(2) == QLatin1String("h") ? 3600
                            : m.captured(2) == QLatin1String("m") ? 60
                                                                  : 1;
        total += m.captured(1).toLongLong() * unit;
    }
    if (at == 0 || at != t.size())
        return std::nullopt;
    return total;
}

namespace {

QStringList ListValue(const QSettings& ini, const QString& key)
{
    QStringList items;
    for (const QString& item : ini.value(key).toStringList()) {
        for (const QString& piece : item.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            items.append(piece.trimmed());
    }
    return items;
}

bool ReadDuration(const QSettings& ini, const QString& key, qint64* seconds, QString* error)
{
    if (!ini.contains(key))
        return true;
    const auto value = ParseDuration(ini.value(key).toString());
    if (!value) {
        *error = QStringLiteral("%1: \"%2\" is no duration (e.g. 24h, 30m, 0)").arg(key, ini.value(key).toString());
        return false;
    }
    *seconds = *value;
    return true;
}

}  // namespace

bool LoadMonitorConfig(const QString& path, MonitorConfig* config, QString* error)
{
    if (!QFileInfo(path).isReadable()) {
        *error = QStringLiteral("cannot read the configuration file %1").arg(path);
        return false;
    }
    QSettings ini(path, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError) {
        *error = QStringLiteral("the configuration file %1 is not an INI file").arg(path);
        return false;
    }
    config->configFile = path;
    ini.beginGroup(QStringLiteral("monitor"));
    if (ini.contains(QStringLiteral("ports")))
        config->ports = ListValue(ini, QStringLiteral("ports"));
    if (ini.contains(QStringLiteral("watch")))
        config->watchPatterns = ListValue(ini, QStringLiteral("watch"));
    if (ini.contains(QStringLiteral("data_dir")))
        config->dataDir = ini.value(QStringLiteral("data_dir")).toString();
    if (!ReadDuration(ini, QStringLiteral("download_every"), &config->downloadEverySeconds, error))
        return false;
    if (ini.contains(QStringLiteral("interval"))) {
        bool ok = false;
        const double seconds = ini.value(QStringLiteral("interval")).toDouble(&ok);
        // Readings carry whole seconds, from the archive to the broker: a
        // shorter interval would give two readings of one probe one time.
        if (!ok || seconds < 1 || seconds > 3600) {
            *error = QStringLiteral("interval: \"%1\" is not a number of seconds from 1 to 3600 (readings are "
                                    "kept to the second, so two readings of a probe less than 1 s apart would "
                                    "share a time)")
                         .arg(ini.value(QStringLiteral("interval")).toString());
            return false;
        }
        config->liveIntervalMs = static_cast<int>(seconds * 1000);
    }
    ini.endGroup();
    return true;
}

}  // namespace kestrel::monitor
