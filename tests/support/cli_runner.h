#pragma once
// Runs the command-line program as a user does and collects what it says.

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <functional>

namespace kestrel::test {

struct CliRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// What a run may change about the program's surroundings.
struct CliSetting {
    QStringList environment;            // NAME=VALUE added to the test's own
    std::function<void()> inChild;      // runs in the child before the program starts (limits)
    QString language = QStringLiteral("en");  // given as --language; empty: the program chooses
};

inline void PrepareCli(QProcess& cli, const QStringList& args, const CliSetting& setting = {})
{
    cli.setProgram(QStringLiteral(KESTREL_CLI_PATH));
    QStringList fixed{QStringLiteral("--no-system-ports")};
    if (!setting.language.isEmpty())
        fixed << QStringLiteral("--language") << setting.language;
    cli.setArguments(fixed + args);
    cli.setStandardInputFile(QProcess::nullDevice());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString& entry : setting.environment)
        environment.insert(entry.section(u'=', 0, 0), entry.section(u'=', 1));
    cli.setProcessEnvironment(environment);
    if (setting.inChild)
        cli.setChildProcessModifier(setting.inChild);
}

inline CliRun RunCli(const QStringList& args, const CliSetting& setting = {})
{
    QProcess cli;
    PrepareCli(cli, args, setting);
    cli.start();
    cli.waitForFinished(60000);
    return {cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -1,
            QString::fromUtf8(cli.readAllStandardOutput()), QString::fromUtf8(cli.readAllStandardError())};
}

}  // namespace kestrel::test
