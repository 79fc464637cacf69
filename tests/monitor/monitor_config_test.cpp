#include "monitor/monitor_config.h"
#include "monitor/mqtt/mqtt_settings.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <utility>

using namespace kestrel::monitor;

TEST(MonitorConfig, DurationsAreReadAsPeopleWriteThem)
{
    const struct {
        const char* text;
        std::optional<qint64> seconds;
    } cases[] = {
        {"0", 0},          {"90", 90},          {"24h", 86400}, {"30m", 1800}, {"7d", 604800},
        {"1h30m", 5400},   {" 2H ", 7200},      {"", std::nullopt},  {"h", std::nullopt},
        {"-5", std::nullopt}, {"5x", std::nullopt}, {"1h 30m", std::nullopt}, {"m5", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseDuration(QString::fromUtf8(c.text)), c.seconds) << c.text;
}

TEST(MonitorConfig, TheFileGivesPortsWatchAndInterval)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("monitor.ini"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[monitor]\nports = /dev/ttyUSB0, /dev/ttyUSB3\nwatch = /dev/ttyS*\ndownload_every = 12h\ninterval = 2.5\n"
               "[mqtt]\nurl = mqtt://127.0.0.1:1883\n");
    file.close();

    MonitorConfig config;
    QString error;
    ASSERT_TRUE(LoadMonitorConfig(path, &config, &error)) << error.toStdString();
    EXPECT_EQ(config.ports, (QStringList{QStringLiteral("/dev/ttyUSB0"), QStringLiteral("/dev/ttyUSB3")}));
    EXPECT_EQ(config.watchPatterns, QStringList{QStringLiteral("/dev/ttyS*")});
    EXPECT_EQ(config.downloadEverySeconds, 12 * 3600);
    EXPECT_EQ(config.liveIntervalMs, 2500);

    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("[monitor]\ndownload_every = soon\n");
    file.close();
    MonitorConfig bad;
    EXPECT_FALSE(LoadMonitorConfig(path, &bad, &error));
    EXPECT_TRUE(error.contains(QLatin1String("soon"))) << error.toStdString();
    // Readings are kept to the second: an interval below 1 s is refused, saying why.
    for (const auto& [text, accepted] : {std::pair{"0.01", false}, {"0.5", false}, {"0.999", false}, {"1", true},
                                          {"3600", true}, {"3601", false}, {"soon", false}}) {
        // A file of its own each: QSettings would take a same-sized file
        // rewritten within the second for the one it read before.
        QFile own(dir.filePath(QStringLiteral("interval-%1.ini").arg(QLatin1String(text))));
        ASSERT_TRUE(own.open(QIODevice::WriteOnly));
        own.write(QByteArray("[monitor]\ninterval = ") + text + "\n");
        own.close();
        MonitorConfig interval;
        error.clear();
        EXPECT_EQ(LoadMonitorConfig(own.fileName(), &interval, &error), accepted) << text;
        if (!accepted) {
            EXPECT_TRUE(error.contains(QLatin1String("share a time"))) << error.toStdString();
        }
    }
    EXPECT_FALSE(LoadMonitorConfig(dir.filePath(QStringLiteral("missing.ini")), &bad, &error));
}

// The sample the package installs as /etc/kestrelgauge/monitor.ini must load
// as it is, and stay loadable when a user comments a key out with '#'.
TEST(MonitorConfig, TheInstalledSampleLoadsAsItIs)
{
    const QString sample = QStringLiteral(KESTREL_TEST_DATA "/../packaging/monitor.ini");
    MonitorConfig config;
    QString error;
    ASSERT_TRUE(LoadMonitorConfig(sample, &config, &error)) << error.toStdString();
    EXPECT_TRUE(config.ports.isEmpty());
    QSettings ini(sample, QSettings::IniFormat);
    const auto broker = MqttSettings::FromIni(ini, &error);
    ASSERT_TRUE(broker.has_value()) << error.toStdString();
    EXPECT_FALSE(broker->Enabled());

    QTemporaryDir dir;
    QFile edited(dir.filePath(QStringLiteral("monitor.ini")));
    ASSERT_TRUE(edited.open(QIODevice::WriteOnly));
    edited.write("[mqtt]\nurl = mqtt://127.0.0.1:1883\n#password = old\n");
    edited.close();
    QSettings user(edited.fileName(), QSettings::IniFormat);
    const auto fromUser = MqttSettings::FromIni(user, &error);
    ASSERT_TRUE(fromUser.has_value()) << error.toStdString();
    EXPECT_TRUE(fromUser->password.isEmpty());
}

// The README shows the command line the service runs; it must be the unit's.
TEST(MonitorConfig, TheReadmeShowsTheServicesCommandLine)
{
    QFile unit(QStringLiteral(KESTREL_TEST_DATA "/../packaging/kestrelgauge-monitor.service"));
    QFile readme(QStringLiteral(KESTREL_TEST_DATA "/../README.md"));
    ASSERT_TRUE(unit.open(QIODevice::ReadOnly) && readme.open(QIODevice::ReadOnly));
    QString execStart;
    for (const QString& line : QString::fromUtf8(unit.readAll()).split(u'\n'))
        if (line.startsWith(QLatin1String("ExecStart=")))
            execStart = line.mid(int(qstrlen("ExecStart="))).remove(QStringLiteral("/usr/bin/"));
    ASSERT_FALSE(execStart.isEmpty());
    const QString text = QString::fromUtf8(readme.readAll());
    const qsizetype at = text.indexOf(QStringLiteral("# as the service runs it"));
    ASSERT_GE(at, 0);
    const QString shown = text.mid(text.lastIndexOf(u'\n', at) + 1, at - text.lastIndexOf(u'\n', at) - 1).trimmed();
    EXPECT_EQ(shown, execStart);
}
