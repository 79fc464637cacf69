// kestrelgauge-cli: the probe without windows, for scripts, unattended
// logging and machines without a display.
#include "cli_context.h"
#include "shell/settings_store.h"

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
    "  live [--count N] [--json] [--stats]\n"
    "                      read the live values every 1.5 s; while the probe is away,\n"
    "                      search for it every second as the desktop program does (and,\n"
    "                      like it, discard the working copy of a probe away for three\n"
    "                      searches); --stats: ticks, readings, losses and recoveries\n"
    "                      on standard error at the end (also after SIGINT or SIGTERM)\n"
    "  command CODE [--number N] [--serial TEXT] [--yes]\n"
    "                      send one probe command as the service console does\n"
    "  download [--yes] [--records-only | --spectra-only]\n"
    "                      copy the probe's memory into its database (Ctrl-C stops);\n"
    "                      exit status 1 unless every chosen phase was read and stored;\n"
    "                      --spectra-only replaces the spectra and keeps the records\n"
    "  history [--from N] [--to N] [--serial S]\n"
    "                      the stored records as tab-separated text; more than 20000\n"
    "                      records in the range (default: all) are refused, as by export\n"
    "  export records [FILE] [--from N] [--to N] [--force]\n"
    "  export spectra [FILE] [--force]\n"
    "                      the export files (default: the proposed name in EXPORT_RDN / EXPORT_SPC)\n"
    "  delete records|spectra [--yes]\n"
    "                      delete the probe's records or spectra, then show the counts\n"
    "  settings [--set alarm=N record=N spectrum=N method=A|AC gps=off|UTC+HH:00] [--yes]\n"
    "                      show the probe's settings and clocks; with --set write them\n"
    "                      (the settings, then the probe clock from the PC clock)\n"
    "  service-params [--set NAME=VALUE ...] [--yes]\n"
    "                      show the service parameters; writing (th1 th2 th3 cal-a cal-ac\n"
    "                      limit amplifier offset hv) asks the service password on the\n"
    "                      terminal or reads it from standard input\n"
    "  clock [--sync]      show the probe clock; --sync sets it from the PC clock\n"
    "  upgrade FILE.hex [--yes]\n"
    "                      write new firmware through the probe's bootloader\n"
    "\n"
    "Global options:\n"
    "  --port PATH         a serial device to try first (repeatable)\n"
    "  --no-system-ports   try only the --port paths (and the simulated probe)\n"
    "  --data-dir DIR      where databases and exports live\n"
    "  --simulate[=PRESET] use the simulated probe (kavor, kavor9t, torven-gps,\n"
    "                      zimov, meltika-sd, pelix-sd)\n"
    "  --language cz|en|de|it  language of messages and export files (default: the stored one)\n"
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
        {QStringLiteral("stats"), QStringLiteral("live mode summary on standard error")},
        {QStringLiteral("number"), QStringLiteral("record, spectrum or block number"), QStringLiteral("n")},
        {QStringLiteral("serial"), QStringLiteral("new serial number"), QStringLiteral("text")},
        {QStringLiteral("yes"), QStringLiteral("answer yes to every question")},
        {QStringLiteral("records-only"), QStringLiteral("download records only")},
        {QStringLiteral("spectra-only"), QStringLiteral("download spectra only")},
        {QStringLiteral("from"), QStringLiteral("first record"), QStringLiteral("n")},
        {QStringLiteral("to"), QStringLiteral("last record"), QStringLiteral("n")},
        {QStringLiteral("force"), QStringLiteral("replace an existing file")},
        {QStringLiteral("language"), QStringLiteral("cz, en, de or it"), QStringLiteral("code")},
        {QStringLiteral("set"), QStringLiteral("NAME=VALUE to write"), QStringLiteral("assignment")},
        {QStringLiteral("sync"), QStringLiteral("set the probe clock from the PC clock")},
        {{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("help")},
    });
}

// The stored language of the desktop program, unless --language says otherwise.
bool ChooseLanguage(CliContext& ctx, const QString& code)
{
    static const QStringList codes{QStringLiteral("cz"), QStringLiteral("en"), QStringLiteral("de"), QStringLiteral("it")};
    if (code.isEmpty()) {
        kestrel::SettingsStore store;
        store.LoadLanguage(ctx.state);
        return true;
    }
    const qsizetype index = codes.indexOf(code.toLower());
    if (index < 0)
        return false;
    ctx.state.LanguageIndex = static_cast<int16_t>(index);
    return true;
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

    if (parser.isSet(QStringLiteral("records-only")) && parser.isSet(QStringLiteral("spectra-only")))
        return Usage(QStringLiteral("--records-only and --spectra-only exclude each other"));
    CliContext ctx(parser.isSet(QStringLiteral("verbose")));
    if (!ChooseLanguage(ctx, parser.value(QStringLiteral("language"))))
        return Usage(QStringLiteral("unknown language %1").arg(parser.value(QStringLiteral("language"))));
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
    if (command == QLatin1String("download"))
        return RunDownload(ctx, parser);
    if (command == QLatin1String("history"))
        return RunHistory(ctx, parser);
    if (command == QLatin1String("export"))
        return RunExport(ctx, parser, positional);
    if (command == QLatin1String("delete"))
        return RunDelete(ctx, parser, positional);
    if (command == QLatin1String("settings"))
        return RunSettings(ctx, parser, positional);
    if (command == QLatin1String("service-params"))
        return RunServiceParams(ctx, parser, positional);
    if (command == QLatin1String("clock"))
        return RunClock(ctx, parser);
    if (command == QLatin1String("upgrade"))
        return RunUpgrade(ctx, parser, positional);
    return Usage(QStringLiteral("unknown command %1").arg(command));
}
