#include "link/simulator_process.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>

namespace kestrel {

namespace {
constexpr int kStartDeadlineMs = 10000;
}

SimulatorProcess::~SimulatorProcess()
{
    Stop();
}

QString SimulatorProcess::DefaultProgram()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("kestrel-probe-sim"));
}

bool SimulatorProcess::Start(const QString& preset, const QStringList& extraArgs, const QString& program)
{
    if (!QFileInfo(program).isExecutable()) {
        errorText_ = QStringLiteral("The simulated probe %1 is not installed.").arg(program);
        return false;
    }
    QStringList args{QStringLiteral("--preset"), preset};
    args += extraArgs;
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(program, args);
    if (!process_.waitForStarted(kStartDeadlineMs)) {
        errorText_ = QStringLiteral("The simulated probe could not be started: %1").arg(process_.errorString());
        return false;
    }
    QDeadlineTimer deadline(kStartDeadlineMs);
    while (!process_.canReadLine() && !deadline.hasExpired()) {
        if (!process_.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
            break;
    }
    if (!process_.canReadLine()) {
        errorText_ = QStringLiteral("The simulated probe did not report its terminal.");
        Stop();
        return false;
    }
    terminalPath_ = QString::fromLocal8Bit(process_.readLine()).trimmed();
    return !terminalPath_.isEmpty();
}

void SimulatorProcess::Stop()
{
    if (process_.state() == QProcess::NotRunning)
        return;
    process_.closeWriteChannel();  // the simulator ends when its input closes
    if (!process_.waitForFinished(3000)) {
        process_.kill();
        process_.waitForFinished(3000);
    }
}

}  // namespace kestrel
