// kestrelgauge-cli: the probe without windows, for scripts, unattended
// logging and machines without a display.
#include "cli_context.h"

#include <QCoreApplication>
#include <cstdio>

using namespace kestrel::cli;

namespace {

const char* kUsageText =
    "Usage: kestrelgauge-cli [global options] COMMAND [options]\n"
    "\n"
    "Commands:\n"
    "  run                 find the probe (or start the simulated one) and show live values\n"
    "  detect [--json]     find the probe and print its port, speed and identity\n"
    "  live [--count N] [--json]\n"
    "                      read the live values every 1.5 s\n"
    "  command CODE [--number N] [--serial TEXT] [--yes]\n"
    "                      send one probe command as the service console does\n"
    "\n"
    "Global options:\n"
    "  --port PATH         a serial device to try first (repeatable)\n"
    "  --no-system-ports   try only the --port paths (and the simulated probe)\n"
    "  --data-dir DIR      where databases and exports live\n"
    "  --simulate[=PRESET] use the simulated probe (kavor, kavor9t, torven-gps,\n"
    "                      zimov, meltika-sd, pelix-sd)\n"
    "  --verbose           trace every exchange with the probe on standard error\n";

// "--simulate=PRESET" becomes "--simulate --sim-preset PRESET".
QStringList NormaliseArguments(const QStringList& in)
{
    QStringList out;
    for (const QString& arg : in) {
        if (arg.startsWith(QLatin1String("--simulate="))) {
            out << QStringLiteral("--simulate") << QStringLiteral("--sim-preset") << arg.mid(11);
        } else {
            out << arg;
        }
    }
    return out;
}

void AddOptions(QCommandLineParser& parser)
{
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    parser.addOptions({
        {QStringLiteral("port"), QStringLiteral("serial device"), QStringLiteral("path")},
        {QStringLiteral("data-dir"), QStringLiteral("data directory"), QStringLiteral("dir")},
        {QStringLiteral("no-system-ports"), QStringLiteral("try only the --port paths")},
        {QStringLiteral("simulate"), QStringLiteral("use the simulated probe")},
        {QStringLiteral("sim-preset"), QStringLiteral("simulated model"), QStringLiteral("preset"), QStringLiteral("kavor")},
        {QStringLiteral("verbose"), QStringLiteral("trace")},
        {QStringLiteral("json"), QStringLiteral("JSON output")},
        {QStringLiteral("count"), QStringLiteral("readings"), QStringLiteral("n")},
        {QStringLiteral("number"), QStringLiteral("record, spectrum or block number"), QStringLiteral("n")},
        {QStringLiteral("serial"), QStringLiteral("new serial number"), QStringLiteral("text")},
        {QStringLiteral("yes"), QStringLiteral("answer yes to every question")},
        {{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("help")},
    });
}

int Usage(const QString& problem)
{
    if (!problem.isEmpty())
        std::fprintf(stderr, "kestrelgauge-cli: %s\n", problem.toLocal8Bit().constData());
    std::fputs(kUsageText, stderr);
    return kUsage;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("kestrelGAUGE"));
    QCoreApplication::setApplicationName(QStringLiteral("kestrelGAUGE"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KESTREL_VERSION));

    QCommandLineParser parser;
    AddOptions(parser);
    if (!parser.parse(NormaliseArguments(QCoreApplication::arguments())))
        return Usage(parser.errorText());
    if (parser.isSet(QStringLiteral("help"))) {
        std::fputs(kUsageText, stdout);
        return kOk;
    }
    const QStringList positional = parser.positionalArguments();
    if (positional.isEmpty())
        return Usage(QStringLiteral("no command given"));

    CliContext ctx(parser.isSet(QStringLiteral("verbose")));
    ctx.frontend.setAssumeYes(parser.isSet(QStringLiteral("yes")));
    ctx.dataDir = parser.value(QStringLiteral("data-dir"));
    ctx.directory.setIncludeSystemPorts(!parser.isSet(QStringLiteral("no-system-ports")));
    for (const QString& path : parser.values(QStringLiteral("port")))
        ctx.directory.addExplicitPath(path);
    if (parser.isSet(QStringLiteral("simulate")) && !ctx.StartSimulator(parser.value(QStringLiteral("sim-preset"))))
        return kFailed;

    const QString command = positional.first();
    if (command == QLatin1String("detect"))
        return RunDetect(ctx, parser);
    if (command == QLatin1String("live"))
        return RunLive(ctx, parser);
    if (command == QLatin1String("command"))
        return RunCommand(ctx, parser, positional);
    if (command == QLatin1String("run"))
        return RunMainJob(ctx, parser);
    return Usage(QStringLiteral("unknown command %1").arg(command));
}
