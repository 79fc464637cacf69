// The broker settings from an address on the command line and from the
// [mqtt] group of the monitor's INI file.
#include "support/qt_printers.h"

#include "monitor/mqtt/mqtt_settings.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kestrel::monitor;

namespace {

const QString kSecret = QStringLiteral("s3cr,et pw");

struct UrlCase {
    const char* url;
    bool valid;
    const char* host;
    int port;
    bool tls;
    const char* user;
};

TEST(MqttSettingsUrl, TakesOnlyBrokerAddresses)
{
    const UrlCase cases[] = {
        {"mqtt://broker.lan", true, "broker.lan", 1883, false, ""},
        {"mqtts://broker.lan", true, "broker.lan", 8883, true, ""},
        {"mqtt://127.0.0.1:1999", true, "127.0.0.1", 1999, false, ""},
        {"MQTTS://monitor@broker.lan:8884/", true, "broker.lan", 8884, true, "monitor"},
        {"http://broker.lan", false, "", 0, false, ""},
        {"mqtt://", false, "", 0, false, ""},
        {"mqtt://broker.lan/topic", false, "", 0, false, ""},
        {"mqtt://broker.lan:99999", false, "", 0, false, ""},
        {"broker.lan:1883", false, "", 0, false, ""},
    };
    for (const UrlCase& c : cases) {
        SCOPED_TRACE(c.url);
        QString error;
        const std::optional<MqttSettings> s = MqttSettings::FromUrl(QLatin1String(c.url), &error);
        ASSERT_EQ(s.has_value(), c.valid) << error.toStdString();
        if (!s) {
            EXPECT_FALSE(error.isEmpty());
            continue;
        }
        EXPECT_EQ(s->host, QLatin1String(c.host));
        EXPECT_EQ(s->port, c.port);
        EXPECT_EQ(s->tls, c.tls);
        EXPECT_EQ(s->username, QLatin1String(c.user));
        EXPECT_EQ(s->baseTopic, QStringLiteral("kestrelgauge"));
        EXPECT_FALSE(s->discovery);
    }
}

TEST(MqttSettingsUrl, RefusesAPasswordAndDoesNotRepeatIt)
{
    QString error;
    EXPECT_FALSE(MqttSettings::FromUrl(QStringLiteral("mqtt://monitor:hunter2@broker.lan"), &error));
    EXPECT_TRUE(error.contains(QLatin1String("config file")));
    EXPECT_FALSE(error.contains(QLatin1String("hunter2")));
}

class MqttSettingsIni : public ::testing::Test {
protected:
    std::optional<MqttSettings> Read(const QByteArray& text, QString* error = nullptr)
    {
        const QString path = dir.filePath(QStringLiteral("monitor.ini"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
        file.close();
        QSettings ini(path, QSettings::IniFormat);
        return MqttSettings::FromIni(ini, error);
    }

    QTemporaryDir dir;
};

TEST_F(MqttSettingsIni, ReadsEveryKey)
{
    const QString ca = dir.filePath(QStringLiteral("ca.pem"));
    QFile(ca).open(QIODevice::WriteOnly);
    const std::optional<MqttSettings> s = Read("[monitor]\nport=/dev/ttyUSB0\n[mqtt]\nhost=broker.lan\nport=8884\n"
                                               "ca_file=" + ca.toUtf8() + "\nusername=monitor\n"
                                               "password=s3cr,et pw\nclient_id=cellar\nbase_topic=home/radon\n"
                                               "ha_discovery=yes\ndiscovery_prefix=ha\nqueue_days=0.5\nkeepalive=30\n");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->host, QStringLiteral("broker.lan"));
    EXPECT_EQ(s->port, 8884);
    EXPECT_TRUE(s->tls);  // a CA file means TLS
    EXPECT_EQ(s->caFile, ca);
    EXPECT_EQ(s->username, QStringLiteral("monitor"));
    EXPECT_EQ(s->password, kSecret);  // a comma in a password survives the INI reader
    EXPECT_EQ(s->clientId, QStringLiteral("cellar"));
    EXPECT_EQ(s->baseTopic, QStringLiteral("home/radon"));
    EXPECT_TRUE(s->discovery);
    EXPECT_EQ(s->discoveryPrefix, QStringLiteral("ha"));
    EXPECT_EQ(s->queueMaxAge, std::chrono::hours(12));
    EXPECT_EQ(s->keepaliveSeconds, 30);
    EXPECT_FALSE(s->Describe().contains(QLatin1String("s3cr")));
    EXPECT_EQ(s->Describe(), QStringLiteral("mqtts://broker.lan:8884 as user monitor"));
}

TEST_F(MqttSettingsIni, DefaultsAndAnAddressKey)
{
    std::optional<MqttSettings> s = Read("[mqtt]\nurl=mqtts://broker.lan\n");
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->Enabled());
    EXPECT_EQ(s->port, 8883);
    EXPECT_EQ(s->baseTopic, QStringLiteral("kestrelgauge"));
    EXPECT_EQ(s->discoveryPrefix, QStringLiteral("homeassistant"));
    EXPECT_EQ(s->queueMaxAge, std::chrono::hours(24 * 7));

    s = Read("[mqtt]\nhost=broker.lan\ntls=true\n");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->port, 8883);

    s = Read("[monitor]\ndownload_every=24h\n");  // no broker: nothing to publish, not an error
    ASSERT_TRUE(s);
    EXPECT_FALSE(s->Enabled());
}

TEST_F(MqttSettingsIni, RefusesWhatItCannotUse)
{
    const char* const bad[] = {
        "[mqtt]\nhost=b\nport=0\n",
        "[mqtt]\nhost=b\nport=http\n",
        "[mqtt]\nhost=b\ntls=maybe\n",
        "[mqtt]\nhost=b\nqueue_days=0\n",
        "[mqtt]\nhost=b\nbase_topic=kestrel/#\n",
        "[mqtt]\nhost=b\nca_file=/nonexistent/ca.pem\n",
        "[mqtt]\nhost=b\npasword=typo\n",
        "[mqtt]\npassword=s3cr,et pw\n",  // credentials without a broker
        "[mqtt]\nurl=mqtt://u:s3cr,et pw@b\n",
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        QString error;
        EXPECT_FALSE(Read(text, &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_FALSE(error.contains(QLatin1String("s3cr")));
    }
}

}  // namespace
