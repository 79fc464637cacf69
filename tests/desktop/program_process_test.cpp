// kestrelgauge as a process: one copy per user, and the simulated probe with
// the pictures of every window.
#include "support/qt_printers.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kestrel::test {
namespace {

constexpr int kDeadlineMs = 60000;

// A home of the test's own: lock file, settings and data stay in it.
struct ProgramHome {
    ProgramHome()
    {
        QDir(folder.path()).mkpath(QStringLiteral("tmp"));
        environment.insert(QStringLiteral("TMPDIR"), folder.filePath(QStringLiteral("tmp")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folder.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), folder.filePath(QStringLiteral("share")));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }

    void Start(QProcess& process, const QStringList& args)
    {
        process.setProcessEnvironment(environment);
        process.setProgram(QStringLiteral(KESTREL_GUI_PATH));
        process.setArguments(QStringList{QStringLiteral("--data-dir"), folder.filePath(QStringLiteral("data")),
                                         QStringLiteral("--no-system-ports")}
                             + args);
        process.start();
    }

    bool LockTaken() const
    {
        return !QDir(folder.filePath(QStringLiteral("tmp")))
                    .entryList({QStringLiteral("kestrelgauge-*.lock")}, QDir::Files)
                    .isEmpty();
    }

    QTemporaryDir folder;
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

TEST(ProgramProcess, ASecondCopyIsRefusedAndTheFirstGoesOn)
{
    ProgramHome home;
    QProcess first;
    home.Start(first, {});
    ASSERT_TRUE(WaitFor([&] { return home.LockTaken(); }, first, kDeadlineMs));

    QProcess second;
    home.Start(second, {});
    ASSERT_TRUE(second.waitForFinished(kDeadlineMs));
    EXPECT_EQ(second.exitCode(), 1);
    EXPECT_TRUE(QString::fromLocal8Bit(second.readAllStandardError()).contains(QStringLiteral("kestrelgauge already running!")));
    EXPECT_EQ(first.state(), QProcess::Running);

    first.kill();
    first.waitForFinished(kDeadlineMs);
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
