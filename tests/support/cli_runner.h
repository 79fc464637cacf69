#pragma once
// Runs the command-line program as a user does and collects what it says.

#include <QProcess>
#include <QString>
#include <QStringList>

namespace kestrel::test {

struct CliRun {
    int exitCode = -1;
    QString out;
    QString err;
};

inline CliRun RunCli(const QStringList& args)
{
    QProcess cli;
    cli.setProgram(QStringLiteral(KESTREL_CLI_PATH));
    cli.setArguments(QStringList{QStringLiteral("--no-system-ports"), QStringLiteral("--language"), QStringLiteral("en")} + args);
    cli.setStandardInputFile(QProcess::nullDevice());
    cli.start();
    cli.waitForFinished(60000);
    return {cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -1,
            QString::fromUtf8(cli.readAllStandardOutput()), QString::fromUtf8(cli.readAllStandardError())};
}

}  // namespace kestrel::test
