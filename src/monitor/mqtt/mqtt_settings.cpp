#include "monitor/mqtt/mqtt_settings.h"

#include <QFileInfo>
#include <QSettings>
#include <QStringList>
#include <QUrl>

#include <cmath>

namespace kestrel::monitor {

namespace {

constexpr int kPlainPort = 1883;
constexpr int kTlsPort = 8883;

bool Fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

// QSettings reads an unquoted value holding commas as a list; a password or
// a topic may well contain one, so the pieces are joined back.
QString Text(const QSettings& ini, const QString& key)
{
    const QVariant value = ini.value(key);
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString().trimmed();
}

std::optional<bool> ParseBool(const QString& text)
{
    const QString t = text.toLower();
    if (t == QLatin1String("true") || t == QLatin1String("yes") || t == QLatin1String("on") || t == QLatin1String("1"))
        return true;
    if (t == QLatin1String("false") || t == QLatin1String("no") || t == QLatin1String("off") || t == QLatin1String("0"))
        return false;
    return std::nullopt;
}

bool ReadBool(const QSettings& ini, const QString& key, bool* out, QString* error)
{
    if (!ini.contains(key))
        return true;
    const std::optional<bool> value = ParseBool(Text(ini, key));
    if (!value)
        return Fail(error, QStringLiteral("[mqtt] %1 must be true or false").arg(key));
    *out = *value;
    return true;
}

bool ReadInt(const QSettings& ini, const QString& key, int low, int high, int* out, QString* error)
{
    if (!ini.contains(key))
        return true;
    bool ok = false;
    const int value = Text(ini, key).toInt(&ok);
    if (!ok || value < low || value > high)
        return Fail(error, QStringLiteral("[mqtt] %1 must be a whole number from %2 to %3").arg(key).arg(low).arg(high));
    *out = value;
    return true;
}

bool ReadQueueDays(const QSettings& ini, MqttSettings& settings, QString* error)
{
    const QString key = QStringLiteral("queue_days");
    if (!ini.contains(key))
        return true;
    bool ok = false;
    const double days = Text(ini, key).toDouble(&ok);
    if (!ok || !(days > 0) || days > 3650)
        return Fail(error, QStringLiteral("[mqtt] queue_days must be a number of days above 0"));
    settings.queueMaxAge = std::chrono::seconds(std::llround(days * 86400));
    return true;
}

bool IsTopicLevel(const QString& topic)
{
    return !topic.isEmpty() && !topic.contains(QLatin1Char('+')) && !topic.contains(QLatin1Char('#'));
}

bool ReadTexts(const QSettings& ini, MqttSettings& s, QString* error)
{
    const auto read = [&](const char* key, QString* out) {
        if (ini.contains(QLatin1String(key)))
            *out = Text(ini, QLatin1String(key));
    };
    read("host", &s.host);
    read("ca_file", &s.caFile);
    read("username", &s.username);
    read("password", &s.password);
    read("client_id", &s.clientId);
    read("base_topic", &s.baseTopic);
    read("discovery_prefix", &s.discoveryPrefix);
    if (!IsTopicLevel(s.baseTopic) || !IsTopicLevel(s.discoveryPrefix))
        return Fail(error, QStringLiteral("[mqtt] base_topic and discovery_prefix must be topics without + or #"));
    if (!s.caFile.isEmpty() && !QFileInfo(s.caFile).isReadable())
        return Fail(error, QStringLiteral("[mqtt] ca_file cannot be read: %1").arg(s.caFile));
    return true;
}

bool RefuseUnknownKeys(const QSettings& ini, QString* error)
{
    static const QStringList known{"url",      "host",      "port",          "tls",          "ca_file",
                                   "username", "password",  "client_id",     "base_topic",   "ha_discovery",
                                   "discovery_prefix",      "queue_days",    "keepalive"};
    // QSettings takes only ';' for a comment; a line a user commented out
    // with '#' arrives as a key of that name and is no typo.
    for (const QString& key : ini.childKeys())
        if (!known.contains(key) && !key.startsWith(QLatin1Char('#')))
            return Fail(error, QStringLiteral("[mqtt] unknown key: %1").arg(key));
    return true;
}

bool ReadGroup(const QSettings& ini, MqttSettings& s, QString* error)
{
    if (!RefuseUnknownKeys(ini, error))
        return false;
    // "url =" left empty, as the installed sample has it, means no broker.
    const bool hasUrl = !Text(ini, QStringLiteral("url")).trimmed().isEmpty();
    if (hasUrl) {
        const std::optional<MqttSettings> fromUrl = MqttSettings::FromUrl(Text(ini, QStringLiteral("url")), error);
        if (!fromUrl)
            return false;
        s = *fromUrl;
    }
    bool tls = s.tls;
    const bool read = ReadTexts(ini, s, error) && ReadBool(ini, QStringLiteral("tls"), &tls, error)
        && ReadBool(ini, QStringLiteral("ha_discovery"), &s.discovery, error)
        && ReadInt(ini, QStringLiteral("keepalive"), 5, 65535, &s.keepaliveSeconds, error)
        && ReadQueueDays(ini, s, error);
    if (!read)
        return false;
    s.tls = tls || !s.caFile.isEmpty();
    if (!hasUrl && !ini.contains(QStringLiteral("port")))
        s.port = s.tls ? kTlsPort : kPlainPort;
    if (s.host.isEmpty()) {
        for (const QString& key : ini.childKeys()) {
            const bool blank = Text(ini, key).trimmed().isEmpty() || key.startsWith(QLatin1Char('#'));
            if (!blank)
                return Fail(error, QStringLiteral("[mqtt] needs the broker's host or url"));
        }
    }
    return ReadInt(ini, QStringLiteral("port"), 1, 65535, &s.port, error);
}

}  // namespace

QString MqttSettings::Describe() const
{
    QString text = QStringLiteral("%1://%2:%3").arg(tls ? QStringLiteral("mqtts") : QStringLiteral("mqtt"), host).arg(port);
    if (!username.isEmpty())
        text += QStringLiteral(" as user %1").arg(username);
    return text;
}

std::optional<MqttSettings> MqttSettings::FromUrl(const QString& text, QString* error)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("mqtt") && scheme != QLatin1String("mqtts")) || url.host().isEmpty()
        || (!url.path().isEmpty() && url.path() != QLatin1String("/")) || url.hasQuery() || url.hasFragment()) {
        // The text is not repeated: it may hold a password.
        Fail(error, QStringLiteral("not a broker address: give mqtt://HOST:PORT or mqtts://HOST:PORT"));
        return std::nullopt;
    }
    if (!url.password().isEmpty()) {
        Fail(error, QStringLiteral("a broker password is not taken from an address; put it in the config file"));
        return std::nullopt;
    }
    MqttSettings settings;
    settings.tls = scheme == QLatin1String("mqtts");
    settings.host = url.host();
    settings.port = url.port(settings.tls ? kTlsPort : kPlainPort);
    settings.username = url.userName();
    return settings;
}

std::optional<MqttSettings> MqttSettings::FromIni(QSettings& ini, QString* error)
{
    MqttSettings settings;
    ini.beginGroup(QStringLiteral("mqtt"));
    const bool read = ReadGroup(ini, settings, error);
    ini.endGroup();
    if (!read)
        return std::nullopt;
    return settings;
}

}  // namespace kestrel::monitor
