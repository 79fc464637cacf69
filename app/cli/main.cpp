// kestrelgauge-cli: the probe without windows, for scripts, unattended
// logging and machines without a display.
#include "cli_signals.h"
#include "cli_context.h"
#include "shell/settings_store.h"
#include "shell/system_language.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <memory>
#include <cstdio>

using namespace kestrel::cli;

namespace {

// One help entry per command: the word --help is asked by, and the text shown for it.
struct CommandHelp {
    // Compared with the first positional word in CommandUsageText.
    const char* name;
    const char* text;  // synopsis and purpose, as the usage lists them
};

// UsageText joins every text in this order, and CommandUsageText finds an entry by its name; each
// text carries its own indent and trailing newline, with continuation lines padded so the
// descriptions line up. A name must match the word main dispatches on, or --help with that word
// reports an unknown command; subcommands such as report verify or archive import have no entry of
// their own and are described inside their command's text.
const CommandHelp kCommands[] = {
    {"run", "  run                 find the probe (or start the simulated one) and show live values\n"},
    {"detect", "  detect [--json]     find the probe and print its port, speed and identity\n"},
    {"live",
     "  live [--count N] [--json] [--stats]\n"
     "                      read the live values every 1.5 s; while the probe is away,\n"
     "                      search for it every second as the desktop program does (and,\n"
     "                      like it, discard the working copy of a probe away for three\n"
     "                      searches); --stats: ticks, readings, losses and recoveries\n"
     "                      on standard error at the end (also after SIGINT or SIGTERM)\n"},
    {"command",
     "  command CODE [--number N] [--serial TEXT] [--yes]\n"
     "                      send one probe command as the service console does\n"},
    {"download",
     "  download [--yes] [--records-only | --spectra-only] [--json]\n"
     "                      copy the probe's memory into its database and the archive\n"
     "                      (Ctrl-C, SIGTERM and SIGHUP stop and keep what was read);\n"
     "                      exit status 1 unless every chosen phase was read and stored,\n"
     "                      3 when the archive could not be written (a working copy that\n"
     "                      cannot be archived is kept and nothing is read);\n"
     "                      --spectra-only replaces the spectra and keeps the records;\n"
     "                      items whose time no probe clock gives are stored and counted;\n"
     "                      --json: the counts as one JSON object; when another probe\n"
     "                      answers at the end of a phase, its items are dropped and the\n"
     "                      download fails naming both serials\n"},
    {"history",
     "  history [--from N] [--to N] [--serial S]\n"
     "                      the stored records as tab-separated text; more than 20000\n"
     "                      records in the range (default: all) are refused, as by export\n"},
    {"export",
     "  export records [FILE] [--from N] [--to N] [--force]\n"
     "  export spectra [FILE] [--force]\n"
     "                      the export files (default: the proposed name in EXPORT_RDN / EXPORT_SPC)\n"},
    {"delete",
     "  delete records|spectra [--yes] [--discard-unarchived]\n"
     "                      delete the probe's records or spectra, then show the counts; items\n"
     "                      of the working copy that the archive lacks are deleted only after a\n"
     "                      second yes on the terminal or with --discard-unarchived; when\n"
     "                      another probe answers by then, nothing is deleted\n"},
    {"settings",
     "  settings [--set alarm=N record=N spectrum=N method=A|AC gps=off|UTC+HH:00] [--yes]\n"
     "           [--allow-unarchived]\n"
     "                      show the probe's settings and clocks; with --set write them\n"
     "                      (the settings, then the probe clock from the PC clock); refused\n"
     "                      while the probe holds records the archive lacks, unless\n"
     "                      --allow-unarchived\n"},
    {"service-params",
     "  service-params [--set NAME=VALUE ...] [--yes]\n"
     "                      show the service parameters; writing (th1 th2 th3 cal-a cal-ac\n"
     "                      limit amplifier offset hv) asks the service password on the\n"
     "                      terminal or reads it from standard input\n"},
    {"clock", "  clock [--sync [--allow-unarchived]]\n"
              "                      show the probe clock; --sync sets it from the PC clock (refused\n"
              "                      while the probe holds records the archive lacks, unless\n"
              "                      --allow-unarchived)\n"},
    {"upgrade",
     "  upgrade FILE.hex [--yes]\n"
     "                      write new firmware through the probe's bootloader\n"},
    {"monitor",
     "  monitor [--config FILE] [--port PATH ...] [--watch GLOB ...] [--download-every D]\n"
     "          [--mqtt mqtt://HOST:PORT] [--ha-discovery] [--json] [--stats]\n"
     "  monitor --status [--config FILE | --data-dir DIR] [--json]\n"
     "                      watch probes unattended until SIGTERM: the live values of each\n"
     "                      probe (every --port, or every serial device as it appears,\n"
     "                      default /dev/ttyUSB* /dev/ttyACM*) kept in the archive and\n"
     "                      published to the broker, a download into the archive every D\n"
     "                      (default 24h, 0 = never); one log line per event on standard\n"
     "                      error (--json: as JSON objects); --status: the ports, probes\n"
     "                      and broker of the monitor running with that data folder\n"},
    {"archive",
     "  archive probes [--json]\n"
     "  archive records --serial S [--from T] [--to T] [--format csv|jsonl] [--unit bq|pci] [--out FILE]\n"
     "  archive spectra --serial S [--from T] [--to T] [--format csv|jsonl] [--out FILE]\n"
     "  archive import FILE... [--offset +HH:MM] [--speed 19200|115200] [--serial S] [--json]\n"
     "  archive delete --serial S [--from T] [--to T] [--yes] [--measured-too]\n"
     "                      the lasting archive of every download (ARCHIVE/archive.sqlite):\n"
     "                      its probes, its records and spectra as CSV or JSON Lines,\n"
     "                      working copies (SN_*.MDB) added to it, a range deleted (a range\n"
     "                      that measurements use only after a second yes on the terminal\n"
     "                      or with --measured-too, naming them);\n"
     "                      T is an ISO 8601 date or date-time, local time without an offset;\n"
     "                      an import converts the probe's times with --offset, else the offset\n"
     "                      last measured on that probe, else the PC's, and says which; files\n"
     "                      that archive records|spectra wrote (.csv, .jsonl) are read back\n"
     "                      as the items of --serial S\n"},
    {"plot",
     "  plot history|spectra --serial S [--from T] [--to T] [--method A|AC] [--unit bq|pci]\n"
     "       [--reference eu|us|who|VALUE] --out FILE.png|svg|pdf\n"
     "  plot history --measurement ID [--discard-hours N] [same options] --out FILE\n"
     "                      the archived history chart (radon, temperature, humidity; the\n"
     "                      reference level as a dashed line, gaps in the records as gaps, a\n"
     "                      measurement's discarded start shaded) or the sum of the archived\n"
     "                      spectra of the range as a picture\n"},
    {"report",
     "  report --measurement ID [--measurement ID ...] [--allow-several-sites] [--discard-hours N]\n"
     "         [--method A|AC]\n"
     "         [--reference eu|us|who|VALUE] [--unit bq|pci] [--language cz|en|de|it] --out FILE.pdf\n"
     "  report --serial S [--from T] [--to T] [--discard-hours N] [same options] --out FILE.pdf\n"
     "                      the measurement report from the archive (A4 PDF): of a measurement\n"
     "                      (its site, operator, conditions and the probe's calibration), of\n"
     "                      several measurements of one building as a survey, or a quick look\n"
     "                      at a probe's range; the first N hours after placement are left out\n"
     "                      of every figure (default 4 for a measurement, 0 for a range);\n"
     "                      reference levels eu 300 Bq/m³ (default), us 148 Bq/m³, who 100 Bq/m³,\n"
     "                      or a VALUE in the report's unit; a range without records is refused\n"
     "                      (exit status 2); a survey is of one building: measurements at\n"
     "                      different addresses are refused (exit status 2) unless\n"
     "                      --allow-several-sites is given; rules follow ANSI/AARST MAH-2014\n"
     "                      (README: Reports); every report is entered in the archive with its\n"
     "                      identifier (unique, also within one second) and SHA-256\n"
     "  report verify FILE.pdf\n"
     "                      whether FILE is a report this archive issued, unchanged (exit\n"
     "                      status 0); an altered or unknown file exits with 1, saying which\n"},
    {"measurement",
     "  measurement add --serial S --from T --to T [--site TEXT] [--building TEXT] [--floor TEXT]\n"
     "                  [--room TEXT] [--position TEXT] [--client TEXT]\n"
     "                  [--purpose screening|long-term|post-mitigation|workplace]\n"
     "                  [--operator TEXT] [--company TEXT] [--licence TEXT] [--closed-since T]\n"
     "                  [--conditions TEXT] [--deviations TEXT] [--notes TEXT]\n"
     "                  [--recommendation TEXT] [--mitigation TEXT] [--discard-hours N]\n"
     "  measurement list [--serial S] [--json]\n"
     "  measurement show ID [--json]\n"
     "  measurement edit ID [the options of add]\n"
     "  measurement delete ID\n"
     "                      measurements (one placement of one probe) kept in the archive;\n"
     "                      add prints the new measurement's ID\n"},
    {"calibration",
     "  calibration set --serial S --date D [--lab TEXT] [--certificate TEXT] [--uncertainty PCT]\n"
     "                  [--due D]\n"
     "  calibration show --serial S [--json]\n"
     "                      the probe's calibrations (show: the newest entered); a report takes\n"
     "                      the one in force when its measurement began, the latest dated on\n"
     "                      or before its start; PCT is the calibration factor's expanded\n"
     "                      uncertainty (k = 2) in percent\n"},
};

// Printed after the commands in the full usage, and after the single command's text in
// CommandUsageText; these options are declared in AddOptions together with every command's own
// options.
const char* kGlobalOptions =
    "Global options:\n"
    "  --port PATH         a serial device to try first (repeatable)\n"
    "  --no-system-ports   try only the --port paths (and the simulated probe)\n"
    "  --data-dir DIR      where databases and exports live\n"
    "  --simulate[=PRESET] use the simulated probe (kavor, kavor9t, torven-gps,\n"
    "                      zimov, meltika-sd, pelix-sd)\n"
    "  --language cz|en|de|it  language of messages and export files (default: the\n"
    "                      desktop program's choice, else the system's language)\n"
    "  --verbose           trace every exchange with the probe on standard error\n"
    "  --help              this text; after a command, that command's options\n"
    "  --version           the program's name and version\n";

// The full usage, built on every call from kCommands and kGlobalOptions.
QString UsageText()
{
    QString text = QStringLiteral("Usage: kestrelgauge-cli [global options] COMMAND [options]\n\nCommands:\n");
    // UTF-8 decoding keeps characters such as ³ in the report and plot texts intact.
    for (const CommandHelp& command : kCommands)
        text += QString::fromUtf8(command.text);
    // An empty line separates the command list from the global options.
    return text + u'\n' + QLatin1String(kGlobalOptions);
}

// Empty for a command that does not exist.
QString CommandUsageText(const QString& name)
{
    // Matching is exact and case-sensitive, so --help Report finds nothing.
    for (const CommandHelp& command : kCommands) {
        if (name == QLatin1String(command.name))
            return QStringLiteral("Usage: kestrelgauge-cli [global options] %1 [options]\n\n%2\n%3")
                .arg(name, QString::fromUtf8(command.text), QLatin1String(kGlobalOptions));
    }
    // The empty string tells Help to print the full usage with an error.
    return {};
}

// "--simulate=PRESET" becomes "--simulate --sim-preset PRESET".
QStringList NormaliseArguments(const QStringList& in)
{
    QStringList out;
    for (const QString& arg : in) {
        // The parser declares --simulate as a flag without a value, so the = form is split into
        // the flag and a separate --sim-preset argument.
        if (arg.startsWith(QLatin1String("--simulate="))) {
            // mid(11) skips the eleven characters of "--simulate=", so --simulate=zimov becomes
            // --simulate --sim-preset zimov, and --simulate= with nothing after it gives an empty
            // preset.
            out << QStringLiteral("--simulate") << QStringLiteral("--sim-preset") << arg.mid(11);
        } else {
            // Every other argument, the program name included, is kept as it is and in its place.
            out << arg;
        }
    }
    return out;
}

void AddOptions(QCommandLineParser& parser)
{
    // Options after the command words are read as options, so kestrelgauge-cli detect --json works
    // as well as putting --json first.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    // One option set serves every command: each command reads the options it uses and ignores the
    // rest, so an option meant for another command is accepted without complaint. Entries with a
    // third element take a value, and those with two are flags; sim-preset alone has a default
    // value, kavor. help is a plain option with the short name -h that main reads through isSet,
    // not the parser's own help handling.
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
        {QStringLiteral("config"), QStringLiteral("monitor configuration file"), QStringLiteral("file")},
        {QStringLiteral("status"), QStringLiteral("status of the running monitor")},
        {QStringLiteral("watch"), QStringLiteral("device paths to watch"), QStringLiteral("glob")},
        {QStringLiteral("download-every"), QStringLiteral("download interval"), QStringLiteral("duration")},
        {QStringLiteral("mqtt"), QStringLiteral("broker address"), QStringLiteral("url")},
        {QStringLiteral("ha-discovery"), QStringLiteral("publish discovery messages")},
        {QStringLiteral("format"), QStringLiteral("csv or jsonl"), QStringLiteral("format")},
        {QStringLiteral("unit"), QStringLiteral("bq or pci"), QStringLiteral("unit")},
        {QStringLiteral("out"), QStringLiteral("output file"), QStringLiteral("file")},
        {QStringLiteral("method"), QStringLiteral("A or AC"), QStringLiteral("method")},
        {QStringLiteral("reference"), QStringLiteral("reference level"), QStringLiteral("level")},
        {QStringLiteral("offset"), QStringLiteral("the probe clock's UTC offset"), QStringLiteral("+HH:MM")},
        {QStringLiteral("speed"), QStringLiteral("the probe's link speed"), QStringLiteral("baud")},
        {QStringLiteral("discard-unarchived"), QStringLiteral("delete items the archive does not hold")},
        {QStringLiteral("measured-too"), QStringLiteral("delete archived items that measurements use")},
        {QStringLiteral("allow-unarchived"), QStringLiteral("set the probe clock before its records are archived")},
        {QStringLiteral("measurement"), QStringLiteral("measurement ID"), QStringLiteral("id")},
        {QStringLiteral("discard-hours"), QStringLiteral("hours left out after placement"), QStringLiteral("hours")},
        {QStringLiteral("site"), QStringLiteral("address"), QStringLiteral("text")},
        {QStringLiteral("building"), QStringLiteral("building"), QStringLiteral("text")},
        {QStringLiteral("floor"), QStringLiteral("floor"), QStringLiteral("text")},
        {QStringLiteral("room"), QStringLiteral("room"), QStringLiteral("text")},
        {QStringLiteral("position"), QStringLiteral("position in the room"), QStringLiteral("text")},
        {QStringLiteral("client"), QStringLiteral("client"), QStringLiteral("text")},
        {QStringLiteral("purpose"), QStringLiteral("purpose of the test"), QStringLiteral("purpose")},
        {QStringLiteral("operator"), QStringLiteral("operator's name"), QStringLiteral("text")},
        {QStringLiteral("company"), QStringLiteral("operator's company"), QStringLiteral("text")},
        {QStringLiteral("licence"), QStringLiteral("certification or licence number"), QStringLiteral("text")},
        {QStringLiteral("closed-since"), QStringLiteral("closed-building conditions since"), QStringLiteral("time")},
        {QStringLiteral("conditions"), QStringLiteral("heating, ventilation, weather"), QStringLiteral("text")},
        {QStringLiteral("deviations"), QStringLiteral("deviations from the protocol"), QStringLiteral("text")},
        {QStringLiteral("notes"), QStringLiteral("notes"), QStringLiteral("text")},
        {QStringLiteral("recommendation"), QStringLiteral("the operator's recommendation"), QStringLiteral("text")},
        {QStringLiteral("mitigation"), QStringLiteral("the mitigation system observed"), QStringLiteral("text")},
        {QStringLiteral("allow-several-sites"), QStringLiteral("a survey of measurements at different addresses")},
        {QStringLiteral("date"), QStringLiteral("calibration date"), QStringLiteral("date")},
        {QStringLiteral("lab"), QStringLiteral("calibration laboratory"), QStringLiteral("text")},
        {QStringLiteral("certificate"), QStringLiteral("certificate number"), QStringLiteral("text")},
        {QStringLiteral("uncertainty"), QStringLiteral("calibration uncertainty, percent"), QStringLiteral("pct")},
        {QStringLiteral("due"), QStringLiteral("next calibration due"), QStringLiteral("date")},
        {{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("help")},
        {QStringLiteral("version"), QStringLiteral("name and version")},
    });
}

// --language, else the language the desktop program stored, else the
// system's. The desktop program's own first start is Czech; a command line
// that nobody has chosen a language for speaks the user's.
bool ChooseLanguage(CliContext& ctx, const QString& code)
{
    // The position in this list is the LanguageIndex stored in the state: cz 0, en 1, de 2, it 3.
    static const QStringList codes{QStringLiteral("cz"), QStringLiteral("en"), QStringLiteral("de"), QStringLiteral("it")};
    // An empty code cannot fail: either branch sets the language, and the function returns true.
    if (code.isEmpty()) {
        kestrel::SettingsStore store;
        // A stored value made only of whitespace counts as nothing stored.
        if (store.Text(QStringLiteral("Language")).trimmed().isEmpty())
            ctx.state.LanguageIndex = kestrel::SystemLanguage();
        else
            store.LoadLanguage(ctx.state);
        return true;
    }
    // Lower-casing makes EN and en the same; a code outside the list returns false, and main
    // prints the usage.
    const qsizetype index = codes.indexOf(code.toLower());
    if (index < 0)
        return false;
    // indexOf returns at most 3 here, so the cast to int16_t is exact.
    ctx.state.LanguageIndex = static_cast<int16_t>(index);
    return true;
}

int Usage(const QString& problem)
{
    // An empty problem prints only the usage, with no kestrelgauge-cli: line before it.
    if (!problem.isEmpty())
        std::fprintf(stderr, "kestrelgauge-cli: %s\n", problem.toLocal8Bit().constData());
    // Usage after a mistake goes to standard error, while Help writes to standard output and exits
    // with kOk.
    std::fputs(UsageText().toLocal8Bit().constData(), stderr);
    return kUsage;
}

// Before any probe is looked for or any simulator started.
int Help(const QString& command)
{
    // An empty command word means a plain --help and gives the full usage; a word gives only that
    // command's entry.
    const QString text = command.isEmpty() ? UsageText() : CommandUsageText(command);
    // An unknown word falls back to the usage with an error, exit kUsage.
    if (text.isEmpty())
        return Usage(QStringLiteral("unknown command %1").arg(command));
    // The help text is printed as it is, without a problem line.
    std::fputs(text.toLocal8Bit().constData(), stdout);
    return kOk;
}

// Painting text (plot, report) needs a GUI application; without a display
// of its own choosing it paints on the offscreen platform. Every other
// command keeps the plain core application.
// A service has no XDG_RUNTIME_DIR; painting asks for one, and Qt would warn
// on every run. A private folder of this run's own (mode 0700) stands in.
std::unique_ptr<QTemporaryDir> ProvideRuntimeDirectory()
{
    // An existing XDG_RUNTIME_DIR, even one the user set, is left alone and no folder is created;
    // the nullptr leaves main's runtime empty.
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return nullptr;
    // QTemporaryDir creates the folder now and removes it when the returned object is destroyed,
    // so the pointer must live as long as anything that may use the folder.
    auto directory = std::make_unique<QTemporaryDir>();
    // When the folder could not be made, the variable stays unset and the invalid object is still
    // returned.
    if (directory->isValid())
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(directory->path()));
    return directory;
}

std::unique_ptr<QCoreApplication> MakeApplication(int& argc, char** argv, std::unique_ptr<QTemporaryDir>* runtime)
{
    // The arguments are read from argv by hand because no QCoreApplication exists yet to give
    // them, and the kind of application to create depends on them.
    QStringList arguments;
    // Every argument, the program name included, is decoded with the local 8-bit encoding.
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // A throwaway parser with the same options as main's, used only to find the command word.
    QCommandLineParser parser;
    AddOptions(parser);
    // A parse error leaves the command empty; main parses again afterwards and reports the error.
    const QString command = parser.parse(NormaliseArguments(arguments)) ? parser.positionalArguments().value(0) : QString();
    // Any other word, including the empty one from a failed parse, gets a plain QCoreApplication
    // and no runtime folder.
    if (command != QLatin1String("plot") && command != QLatin1String("report"))
        return std::make_unique<QCoreApplication>(argc, argv);
    // A platform already named in QT_QPA_PLATFORM is kept, so a user with a display can still
    // choose it.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    *runtime = ProvideRuntimeDirectory();
    // argc is passed by reference because the application keeps it; main's argc outlives the
    // returned object.
    return std::make_unique<QGuiApplication>(argc, argv);
}

}  // namespace

int main(int argc, char** argv)
{
    std::unique_ptr<QTemporaryDir> runtime;  // outlives the application that may use it
    // Created first, because QCoreApplication::arguments() below needs an application object.
    const std::unique_ptr<QCoreApplication> app = MakeApplication(argc, argv, &runtime);
    // These names are set before ChooseLanguage opens the settings store.
    QCoreApplication::setOrganizationName(QStringLiteral("kestrelGAUGE"));
    QCoreApplication::setApplicationName(QStringLiteral("kestrelGAUGE"));
    // KESTREL_VERSION is a string macro from the build, used both here and by --version.
    QCoreApplication::setApplicationVersion(QStringLiteral(KESTREL_VERSION));

    // Options are read a second time, now from the application's own arguments list, and both
    // parsers apply NormaliseArguments; this time a parse error ends the run with the parser's
    // message and the usage.
    QCommandLineParser parser;
    AddOptions(parser);
    if (!parser.parse(NormaliseArguments(QCoreApplication::arguments())))
        return Usage(parser.errorText());
    // --version is honoured before --help and before a command is required.
    if (parser.isSet(QStringLiteral("version"))) {
        std::printf("kestrelgauge-cli %s\n", KESTREL_VERSION);
        return kOk;
    }
    // positional[0] is the command; the Run functions that receive the full list read their
    // subcommand and file words from index 1 on.
    const QStringList positional = parser.positionalArguments();
    // --help is checked before the missing-command check, so kestrelgauge-cli --help alone prints
    // the full usage with exit kOk.
    if (parser.isSet(QStringLiteral("help")))
        return Help(positional.value(0));
    // Without a command word, the usage is printed with exit kUsage.
    if (positional.isEmpty())
        return Usage(QStringLiteral("no command given"));

    // This is checked here rather than per command, so the clash is a usage error even for
    // commands that ignore both options.
    if (parser.isSet(QStringLiteral("records-only")) && parser.isSet(QStringLiteral("spectra-only")))
        return Usage(QStringLiteral("--records-only and --spectra-only exclude each other"));
    // From here on, SIGINT, SIGTERM and SIGHUP follow the rules of cli_signals for every command
    // below.
    InstallSignalHandling();
    // --verbose goes into the context when it is constructed.
    CliContext ctx(parser.isSet(QStringLiteral("verbose")));
    // The language is chosen before any command, so every message and export file of the run uses
    // it.
    if (!ChooseLanguage(ctx, parser.value(QStringLiteral("language"))))
        return Usage(QStringLiteral("unknown language %1").arg(parser.value(QStringLiteral("language"))));
    // --yes becomes the frontend's answer to every question, including the one RunCommand asks
    // before commands that change the probe.
    ctx.frontend.setAssumeYes(parser.isSet(QStringLiteral("yes")));
    // Empty when --data-dir is absent.
    ctx.dataDir = parser.value(QStringLiteral("data-dir"));
    // --no-system-ports turns off the system's serial ports, leaving only the --port paths.
    ctx.directory.setIncludeSystemPorts(!parser.isSet(QStringLiteral("no-system-ports")));
    // Every --port path is added, in the order given.
    for (const QString& path : parser.values(QStringLiteral("port")))
        ctx.directory.addExplicitPath(path);
    // With --simulate, the simulator starts before any command with the --sim-preset value, kavor
    // when not given; a failure ends the run with kFailed.
    if (parser.isSet(QStringLiteral("simulate")) && !ctx.StartSimulator(parser.value(QStringLiteral("sim-preset"))))
        return kFailed;

    // Dispatch is by exact word; the first test that matches returns, so each command reaches
    // exactly one Run function.
    const QString command = positional.first();
    // Commands that talk to the probe run inside ctx.OnLink with the link request they need:
    // Search for detect; UserAction for live, command and delete; Download; Settings for settings,
    // service-params and clock; Upgrade for upgrade.
    if (command == QLatin1String("detect"))
        return ctx.OnLink(kestrel::LinkRequest::Search, [&] { return RunDetect(ctx, parser); });
    if (command == QLatin1String("live"))
        return ctx.OnLink(kestrel::LinkRequest::UserAction, [&] { return RunLive(ctx, parser); });
    if (command == QLatin1String("command"))
        return ctx.OnLink(kestrel::LinkRequest::UserAction, [&] { return RunCommand(ctx, parser, positional); });
    // run is not wrapped, because RunMainJob opens its own Search and UserAction requests.
    if (command == QLatin1String("run"))
        return RunMainJob(ctx, parser);
    // RunDownload runs entirely inside the Download request.
    if (command == QLatin1String("download"))
        return ctx.OnLink(kestrel::LinkRequest::Download, [&] { return RunDownload(ctx, parser); });
    // history, export, monitor, archive, plot, report, measurement and calibration are called
    // directly, without a link request here.
    if (command == QLatin1String("history"))
        return RunHistory(ctx, parser);
    if (command == QLatin1String("export"))
        return RunExport(ctx, parser, positional);
    if (command == QLatin1String("delete"))
        return ctx.OnLink(kestrel::LinkRequest::UserAction, [&] { return RunDelete(ctx, parser, positional); });
    if (command == QLatin1String("settings"))
        return ctx.OnLink(kestrel::LinkRequest::Settings, [&] { return RunSettings(ctx, parser, positional); });
    if (command == QLatin1String("service-params"))
        return ctx.OnLink(kestrel::LinkRequest::Settings, [&] { return RunServiceParams(ctx, parser, positional); });
    if (command == QLatin1String("clock"))
        return ctx.OnLink(kestrel::LinkRequest::Settings, [&] { return RunClock(ctx, parser); });
    if (command == QLatin1String("monitor"))
        return RunMonitor(ctx, parser);
    if (command == QLatin1String("upgrade"))
        return ctx.OnLink(kestrel::LinkRequest::Upgrade, [&] { return RunUpgrade(ctx, parser, positional); });
    if (command == QLatin1String("archive"))
        return RunArchive(ctx, parser, positional);
    // plot and report reach their Run functions with the QGuiApplication that MakeApplication
    // created for them.
    if (command == QLatin1String("plot"))
        return RunPlot(ctx, parser, positional);
    // report verify must be tested before plain report, which would otherwise take it.
    if (command == QLatin1String("report") && positional.value(1) == QLatin1String("verify"))
        return RunReportVerify(ctx, positional);
    // Any other report, with or without further words, goes to RunReport, which reads only
    // options.
    if (command == QLatin1String("report"))
        return RunReport(ctx, parser);
    if (command == QLatin1String("measurement"))
        return RunMeasurement(ctx, parser, positional);
    if (command == QLatin1String("calibration"))
        return RunCalibration(ctx, parser, positional);
    // Any other word is an unknown command, exit kUsage with the usage.
    return Usage(QStringLiteral("unknown command %1").arg(command));
}
