// kestrelgauge as a process: one copy per user, and the simulated probe with
// the pictures of every window.
#include "support/qt_printers.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kestrel::test {
namespace {

constexpr int kDeadlineMs = 60000;

// A home of the test's own: lock file, settings and data stay in it. Without
// a runtime folder of the session, the lock lives with the user's data.
struct ProgramHome {
    explicit ProgramHome(bool runtimeFolder = true)
        : lockPath(folder.filePath(runtimeFolder ? QStringLiteral("run/kestrelgauge.lock")
                                                 : QStringLiteral("share/kestrelGAUGE/kestrelGAUGE/kestrelgauge.lock")))
    {
        QDir(folder.path()).mkpath(QStringLiteral("tmp"));
        QDir(folder.path()).mkpath(QStringLiteral("run"));
        QFile::setPermissions(folder.filePath(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        environment.insert(QStringLiteral("TMPDIR"), folder.filePath(QStringLiteral("tmp")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder ? folder.filePath(QStringLiteral("run")) : QString());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folder.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), folder.filePath(QStringLiteral("share")));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }

    void Start(QProcess& process, const QStringList& args, const QStringList& changes = {})
    {
        QProcessEnvironment changed = environment;
        for (const QString& entry : changes)
            changed.insert(entry.section(u'=', 0, 0), entry.section(u'=', 1));
        process.setProcessEnvironment(changed);
        process.setProgram(QStringLiteral(KESTREL_GUI_PATH));
        process.setArguments(QStringList{QStringLiteral("--data-dir"), folder.filePath(QStringLiteral("data")),
                                         QStringLiteral("--no-system-ports")}
                             + args);
        process.start();
    }

    bool LockTaken() const { return QFileInfo(lockPath).isFile(); }

    // The process id written into the lock file, 0 when there is none.
    qint64 LockHolder() const
    {
        QFile lock(lockPath);
        if (!lock.open(QIODevice::ReadOnly))
            return 0;
        return lock.readLine().trimmed().toLongLong();
    }

    // A process that has ended has the id 0, as has a missing lock.
    bool HeldBy(const QProcess& process) const
    {
        return process.processId() != 0 && LockHolder() == process.processId();
    }

    QTemporaryDir folder;
    QString lockPath;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
};

bool WaitFor(const std::function<bool()>& done, QProcess& process, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired() || process.state() == QProcess::NotRunning)
            return false;
        process.waitForReadyRead(50);
    }
    return true;
}

QString RefusalOfSecondCopy(ProgramHome& home, const QStringList& changes)
{
    QProcess second;
    home.Start(second, {}, changes);
    if (!second.waitForFinished(kDeadlineMs))
        return QStringLiteral("the second copy went on running");
    return QStringLiteral("exit %1: %2").arg(second.exitCode()).arg(QString::fromLocal8Bit(second.readAllStandardError()));
}

// Neither a temporary folder of its own nor another user name lets a second
// copy past the lock.
TEST(ProgramProcess, ASecondCopyIsRefusedAndTheFirstGoesOn)
{
    for (const bool runtimeFolder : {true, false}) {
        SCOPED_TRACE(runtimeFolder ? "runtime folder" : "no runtime folder");
        ProgramHome home(runtimeFolder);
        QProcess first;
        home.Start(first, {});
        ASSERT_TRUE(WaitFor([&] { return home.HeldBy(first); }, first, kDeadlineMs));

        QTemporaryDir otherTmp;
        const QStringList variants[] = {{},
                                        {QStringLiteral("TMPDIR=") + otherTmp.path()},
                                        {QStringLiteral("USER=somebody-else"), QStringLiteral("LOGNAME=somebody-else")}};
        for (const QStringList& changes : variants) {
            const QString refusal = RefusalOfSecondCopy(home, changes);
            EXPECT_TRUE(refusal.startsWith(QStringLiteral("exit 1: "))
                        && refusal.contains(QStringLiteral("kestrelgauge already running!")))
                << changes.join(u' ').toStdString() << ": " << refusal.toStdString();
        }
        EXPECT_EQ(first.state(), QProcess::Running);
        EXPECT_TRUE(home.HeldBy(first));

        first.kill();
        first.waitForFinished(kDeadlineMs);
    }
}

// Empty when a copy started in this home took the lock; else what it said.
QString StartFailure(ProgramHome& home)
{
    QProcess program;
    home.Start(program, {});
    const bool started = WaitFor([&] { return home.HeldBy(program); }, program, kDeadlineMs);
    program.kill();
    program.waitForFinished(kDeadlineMs);
    return started ? QString() : QStringLiteral("not started: ") + QString::fromLocal8Bit(program.readAllStandardError());
}

// A copy that crashed leaves its lock file behind; the next start takes it over.
TEST(ProgramProcess, TheLockOfAKilledCopyIsTakenOver)
{
    ProgramHome home;
    QProcess crashed;
    home.Start(crashed, {});
    ASSERT_TRUE(WaitFor([&] { return home.HeldBy(crashed); }, crashed, kDeadlineMs));
    crashed.kill();
    ASSERT_TRUE(crashed.waitForFinished(kDeadlineMs));
    ASSERT_TRUE(home.LockTaken());
    EXPECT_EQ(StartFailure(home), QString());
}

// Anybody may create files in a shared temporary folder; what lies at the
// place the lock once had there keeps nobody from starting.
TEST(ProgramProcess, SomethingAtTheSharedTemporaryPlaceDoesNotBlockTheStart)
{
    ProgramHome home;
    const QString user = home.environment.value(QStringLiteral("USER"), QStringLiteral("user"));
    const QDir tmp(home.folder.filePath(QStringLiteral("tmp")));
    for (const QString& name : {QStringLiteral("kestrelgauge-%1.lock").arg(user), QStringLiteral("kestrelgauge-user.lock")}) {
        // A folder that cannot be removed or replaced.
        ASSERT_TRUE(tmp.mkpath(name + QStringLiteral("/kept")));
    }
    EXPECT_EQ(StartFailure(home), QString());
}

// A lock that cannot be made at all is no reason to turn the user away, nor
// to claim that another copy runs.
TEST(ProgramProcess, ALockThatCannotBeMadeIsReportedAndTheProgramRuns)
{
    ProgramHome home;
    QFile notAFolder(home.folder.filePath(QStringLiteral("plain-file")));
    ASSERT_TRUE(notAFolder.open(QIODevice::WriteOnly));
    notAFolder.close();
    QProcess program;
    home.Start(program, {}, {QStringLiteral("XDG_RUNTIME_DIR="), QStringLiteral("XDG_DATA_HOME=") + notAFolder.fileName()});
    QString said;
    EXPECT_TRUE(WaitFor(
        [&] {
            said += QString::fromLocal8Bit(program.readAllStandardError());
            return said.contains(QStringLiteral("cannot create"));
        },
        program, kDeadlineMs))
        << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("already running")));
    EXPECT_EQ(program.state(), QProcess::Running);
    program.kill();
    program.waitForFinished(kDeadlineMs);
}

// Version and help print and end: no window, no lock, no probe.
TEST(ProgramProcess, VersionAndHelpPrintAndEnd)
{
    ProgramHome home;
    struct Case {
        const char* option;
        QString expected;
    };
    const Case cases[] = {{"--version", QStringLiteral("kestrelgauge " KESTREL_VERSION)},
                          {"--help", QStringLiteral("--data-dir")},
                          {"--help-all", QStringLiteral("--data-dir")}};
    for (const Case& c : cases) {
        QProcess program;
        home.Start(program, {QString::fromLatin1(c.option)});
        if (!program.waitForFinished(kDeadlineMs / 3)) {
            program.kill();
            program.waitForFinished(kDeadlineMs);
            ADD_FAILURE() << c.option << ": the program started";
            continue;
        }
        EXPECT_FALSE(home.LockTaken()) << c.option;
        EXPECT_EQ(program.exitCode(), 0) << c.option;
        EXPECT_TRUE(QString::fromLocal8Bit(program.readAllStandardOutput()).contains(c.expected)) << c.option;
    }
}

TEST(ProgramProcess, SimulatedProbeAndPicturesOfEveryWindow)
{
    ProgramHome home;
    const QString pictures = home.folder.filePath(QStringLiteral("pictures"));
    QProcess program;
    home.Start(program, {QStringLiteral("--simulate=meltika-sd"), QStringLiteral("--screenshot-dir"), pictures});
    ASSERT_TRUE(program.waitForFinished(kDeadlineMs + 10000));
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    for (const char* name : {"main-data", "main-chart", "main-spectra", "main-settings", "splash", "login", "console", "exit"}) {
        const QImage picture(QDir(pictures).filePath(QLatin1String(name) + QStringLiteral(".png")));
        EXPECT_FALSE(picture.isNull()) << name;
    }
    EXPECT_FALSE(home.LockTaken() && program.state() == QProcess::Running);
}

}  // namespace
}  // namespace kestrel::test
