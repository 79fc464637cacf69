#pragma once
// Starts the simulated probe as a child process and hands out the path of
// its terminal, for demos and for machines without a probe.

#include <QProcess>
#include <QString>

namespace kestrel {

class SimulatorProcess {
public:
    SimulatorProcess() = default;
    ~SimulatorProcess();
    SimulatorProcess(const SimulatorProcess&) = delete;
    SimulatorProcess& operator=(const SimulatorProcess&) = delete;

    // The simulator program beside the running program's own binary.
    static QString DefaultProgram();

    // Starts the simulator with the preset and waits for its terminal path.
    // False with errorText set when it cannot be started.
    bool Start(const QString& preset, const QStringList& extraArgs = {}, const QString& program = DefaultProgram());
    void Stop();
    QString TerminalPath() const { return terminalPath_; }
    QString ErrorText() const { return errorText_; }

private:
    QProcess process_;
    QString terminalPath_;
    QString errorText_;
};

}  // namespace kestrel
