// Every way the broker can fail a monitor, against real mosquitto brokers:
// each is logged when it happens, in plain words naming its cause, with what
// waits in the queue; the same failure is not repeated at every attempt, a
// broker that comes up late is reached within the longest back-off delay,
// TLS or not, and readings dropped from the queue are counted, not listed.
#include "support/mosquitto_broker.h"
#include "support/qt_printers.h"

#include "monitor/mqtt/mqtt_publisher.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace kestrel::monitor;
using namespace kestrel::test;
using kestrel::archive::LiveReading;
using kestrel::archive::ProbeIdentity;

namespace {

const ProbeIdentity kProbe{QStringLiteral("55501"), QStringLiteral("MELTIKA"), QStringLiteral("B07"), 115200};

struct Watched {
    std::unique_ptr<MqttPublisher> publisher;
    QStringList lines;
    QStringList names;  // each line's event name
    QVector<qint64> at;  // when each line came, ms since the publisher started
    QElapsedTimer clock;

    QStringList Down() const { return lines.filter(QRegularExpression(QStringLiteral("^broker (down|lost)"))); }
};

std::unique_ptr<Watched> Watch(const MqttSettings& settings, const QString& queuePath)
{
    auto w = std::make_unique<Watched>();
    w->publisher = std::make_unique<MqttPublisher>(settings, queuePath);
    Watched* raw = w.get();
    QObject::connect(w->publisher.get(), &MqttPublisher::event,
                     [raw](const QString& line, const QVariantMap&, const QString& name) {
        raw->lines << line;
        raw->names << name;
        raw->at << raw->clock.elapsed();
    });
    w->clock.start();
    return w;
}

LiveReading ReadingAt(const QDateTime& time)
{
    LiveReading reading;
    reading.time = time;
    reading.rnA = 42;
    return reading;
}

MqttSettings Local(int port)
{
    MqttSettings settings;
    settings.host = QStringLiteral("127.0.0.1");
    settings.port = port;
    settings.reconnectMaxSeconds = 1;
    return settings;
}

TEST(MqttFailures, EachCauseIsNamedInPlainWordsWithTheQueue)
{
    QTemporaryDir dir;
    MosquittoBroker plain;
    ASSERT_TRUE(plain.Start()) << plain.Log().toStdString();
    MosquittoBroker guarded(QStringLiteral("monitor"), QStringLiteral("right"));
    ASSERT_TRUE(guarded.Start()) << guarded.Log().toStdString();
    MosquittoBroker tls;
    ASSERT_TRUE(tls.EnableTls());
    ASSERT_TRUE(tls.Start()) << tls.Log().toStdString();
    MosquittoBroker otherTls;  // a CA of its own, which the first broker's certificate was not signed by
    ASSERT_TRUE(otherTls.EnableTls());
    ASSERT_TRUE(otherTls.Start()) << otherTls.Log().toStdString();
    MosquittoBroker gone;
    ASSERT_TRUE(gone.Start());
    ASSERT_TRUE(gone.Stop());

    struct Case {
        const char* what;
        std::function<void(MqttSettings&)> set;
        const char* words;
    };
    const Case cases[] = {
        {"nothing listening", [&](MqttSettings& s) { s.port = gone.Port(); }, "nothing listens on 127.0.0.1:"},
        {"host not found", [](MqttSettings& s) { s.host = QStringLiteral("no-such-broker.invalid"); },
         "host no-such-broker.invalid not found"},
        {"not authorised",
         [&](MqttSettings& s) {
             s.port = guarded.Port();
             s.username = QStringLiteral("monitor");
             s.password = QStringLiteral("wrong");
         },
         "refused the connection: Connection Refused: not authorised"},
        {"CA not trusted",
         [&](MqttSettings& s) {
             s.port = tls.Port();
             s.tls = true;
             s.caFile = otherTls.CaFile();
         },
         "the broker's TLS certificate is not trusted ("},
        {"host name not in the certificate",
         [&](MqttSettings& s) {
             s.host = QStringLiteral("localhost");
             s.port = tls.Port();
             s.tls = true;
             s.caFile = tls.CaFile();
         },
         "the host name localhost is not in the broker's TLS certificate"},
        {"TLS expected",
         [&](MqttSettings& s) { s.port = tls.Port(); },
         "closed the connection before answering: does that port expect TLS (mqtts://)?"},
        {"TLS not expected",
         [&](MqttSettings& s) {
             s.port = plain.Port();
             s.tls = true;
             s.caFile = tls.CaFile();
         },
         "the broker does not speak TLS on port"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MqttSettings settings = Local(plain.Port());
        c.set(settings);
        const auto w = Watch(settings, dir.filePath(QStringLiteral("queue%1.sqlite").arg(n++)));
        w->publisher->Online(kProbe);
        w->publisher->Reading(kProbe, ReadingAt(QDateTime::currentDateTime()));
        ASSERT_TRUE(WaitUntil([&] { return !w->Down().isEmpty(); }, MosquittoBroker::kDeadlineMs))
            << w->lines.join(u'\n').toStdString();
        const QString line = w->Down().first();
        EXPECT_TRUE(line.startsWith(QLatin1String("broker down: "))) << line.toStdString();
        EXPECT_EQ(w->names.at(w->lines.indexOf(line)), QStringLiteral("broker-down"));  // whatever the cause's words
        EXPECT_TRUE(line.contains(QLatin1String(c.words))) << line.toStdString();
        EXPECT_TRUE(line.contains(QLatin1String("; 1 readings queued, the oldest taken 20"))) << line.toStdString();
        EXPECT_FALSE(line.contains(QLatin1String("wrong")));  // the password is never shown
        EXPECT_FALSE(w->publisher->IsConnected());
    }
}

// Attempts come every second here; the same failure is logged again only
// once the repeat time has passed, and then with the queue as it is now.
TEST(MqttFailures, TheSameFailureIsRepeatedOnlyAfterTheRepeatTime)
{
    QTemporaryDir dir;
    MosquittoBroker gone;
    ASSERT_TRUE(gone.Start());
    ASSERT_TRUE(gone.Stop());
    MqttSettings settings = Local(gone.Port());
    settings.failureRepeatEvery = std::chrono::seconds(4);
    const auto w = Watch(settings, dir.filePath(QStringLiteral("mqtt-queue.sqlite")));
    w->publisher->Online(kProbe);
    w->publisher->Reading(kProbe, ReadingAt(QDateTime::currentDateTime()));
    ASSERT_TRUE(WaitUntil([&] { return w->Down().size() == 1; }, MosquittoBroker::kDeadlineMs));
    w->publisher->Reading(kProbe, ReadingAt(QDateTime::currentDateTime()));
    ASSERT_TRUE(WaitUntil([&] { return w->Down().size() == 2; }, 3 * MosquittoBroker::kDeadlineMs));
    EXPECT_GE(w->at.last() - w->at.first(), 4000 - 100);
    EXPECT_TRUE(w->Down().last().contains(QLatin1String("; 2 readings queued"))) << w->Down().last().toStdString();
}

// A broker that comes up after the monitor is reached within the longest
// back-off delay of the last attempt, with TLS as without it.
TEST(MqttFailures, ALateBrokerIsReachedWithinTheLongestDelay)
{
    for (const bool withTls : {false, true}) {
        SCOPED_TRACE(withTls ? "TLS" : "plain");
        QTemporaryDir dir;
        MosquittoBroker late;
        if (withTls) {
            ASSERT_TRUE(late.EnableTls());
        }
        ASSERT_TRUE(late.Start());
        ASSERT_TRUE(late.Stop());
        MqttSettings settings = Local(late.Port());
        settings.reconnectMaxSeconds = 2;
        settings.tls = withTls;
        settings.caFile = withTls ? late.CaFile() : QString();
        const auto w = Watch(settings, dir.filePath(QStringLiteral("mqtt-queue.sqlite")));
        w->publisher->Online(kProbe);
        ASSERT_TRUE(WaitUntil([&] { return !w->Down().isEmpty(); }, MosquittoBroker::kDeadlineMs));
        QElapsedTimer away;
        away.start();
        ASSERT_TRUE(WaitUntil([&] { return away.elapsed() > 6000; }, 8000));  // several delays pass
        ASSERT_TRUE(late.Start()) << late.Log().toStdString();
        QElapsedTimer up;
        up.start();
        ASSERT_TRUE(WaitUntil([&] { return w->publisher->IsConnected(); }, 15000)) << w->lines.join(u'\n').toStdString();
        EXPECT_LE(up.elapsed(), settings.reconnectMaxSeconds * 1000 + 1500);
    }
}

// A broker away for longer than the queue keeps: every reading pushes one
// out, and the log counts them once a while instead of once a reading.
TEST(MqttFailures, DroppedReadingsAreCountedOnceAWhile)
{
    QTemporaryDir dir;
    MosquittoBroker gone;
    ASSERT_TRUE(gone.Start());
    ASSERT_TRUE(gone.Stop());
    MqttSettings settings = Local(gone.Port());
    settings.queueMaxAge = std::chrono::seconds(60);
    settings.dropReportEvery = std::chrono::seconds(3);
    const auto w = Watch(settings, dir.filePath(QStringLiteral("mqtt-queue.sqlite")));
    w->publisher->Online(kProbe);
    const QDateTime old = QDateTime::currentDateTime().addSecs(-3600);
    for (int i = 0; i < 20; ++i)
        w->publisher->Reading(kProbe, ReadingAt(old.addSecs(i)));
    EXPECT_EQ(w->lines.filter(QStringLiteral("queue full")), QStringList{QStringLiteral("queue full: dropped 1 oldest readings")});
    ASSERT_TRUE(WaitUntil([&] { return w->lines.filter(QStringLiteral("queue full")).size() == 2; }, 10000));
    EXPECT_EQ(w->lines.filter(QStringLiteral("queue full")).last(), QStringLiteral("queue full: dropped 19 oldest readings"));
    EXPECT_EQ(w->names.count(QStringLiteral("queue-full")), 2);
}

}  // namespace
