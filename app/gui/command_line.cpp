/*
 * Turns the program's argument list into a CommandLine value. The arguments are first rewritten so
 * the "--simulate=PRESET" shorthand becomes a flag plus a hidden value option. They are then
 * parsed by a QCommandLineParser that holds both the public and the hidden options. A help or
 * version request fills answer and stops, and a parse failure fills error. Otherwise the options
 * are copied into the result, and a stray positional argument is recorded in error while the
 * options are still read.
 */
#include "command_line.h"

#include <QCommandLineParser>
#include <QCoreApplication>

namespace kestrel::gui {

namespace {

// "--simulate=PRESET" becomes "--simulate --sim-preset PRESET".
QStringList NormaliseArguments(const QStringList& in)
{
    QStringList out;
    for (const QString& arg : in) {
        if (arg.startsWith(QLatin1String("--simulate=")))
            out << QStringLiteral("--simulate") << QStringLiteral("--sim-preset") << arg.mid(11);
        else
            out << arg;
    }
    return out;
}

void AddOptions(QCommandLineParser& parser)
{
    parser.setApplicationDescription(QStringLiteral("kestrelGAUGE: the desktop companion of the radon probe."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOptions({
        {QStringLiteral("data-dir"), QStringLiteral("Where databases, exports and RORED.INI live."), QStringLiteral("dir")},
        {QStringLiteral("port"), QStringLiteral("A serial device to try first (repeatable)."), QStringLiteral("path")},
        {QStringLiteral("no-system-ports"), QStringLiteral("Try only the --port paths and the simulated probe.")},
        {QStringLiteral("simulate"),
         QStringLiteral("Use the simulated probe; --simulate=PRESET picks its model (kavor, kavor9t, torven-gps, "
                        "zimov, meltika-sd, pelix-sd).")},
    });
    // The default "kavor" means a plain --simulate gets the same preset as the CommandLine
    // default; the option stays out of help because users reach it through --simulate=PRESET.
    QCommandLineOption preset(QStringLiteral("sim-preset"), QString(), QStringLiteral("preset"), QStringLiteral("kavor"));
    preset.setFlags(QCommandLineOption::HiddenFromHelp);
    QCommandLineOption screenshots(QStringLiteral("screenshot-dir"), QString(), QStringLiteral("dir"));
    screenshots.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(preset);
    parser.addOption(screenshots);
}

}  // namespace

CommandLine ParseCommandLine(const QStringList& arguments)
{
    CommandLine line;
    QCommandLineParser parser;
    AddOptions(parser);
    // parse() neither prints nor exits, unlike process(), so the caller decides how to report the
    // error or answer.
    if (!parser.parse(NormaliseArguments(arguments))) {
        line.error = parser.errorText();
        return line;
    }
    // --help-all would also list Qt's own options; what this program adds is the same.
    if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all"))) {
        line.answer = parser.helpText();
        return line;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        line.answer = QStringLiteral("kestrelgauge %1\n").arg(QCoreApplication::applicationVersion());
        return line;
    }
    // Only the first stray argument is named, and reading carries on; callers must check error
    // before trusting the rest.
    if (!parser.positionalArguments().isEmpty())
        line.error = QStringLiteral("unexpected argument %1").arg(parser.positionalArguments().first());
    line.program.dataDirectory = parser.value(QStringLiteral("data-dir"));
    line.program.ports = parser.values(QStringLiteral("port"));
    line.program.systemPorts = !parser.isSet(QStringLiteral("no-system-ports"));
    line.simulate = parser.isSet(QStringLiteral("simulate"));
    line.simulatorPreset = parser.value(QStringLiteral("sim-preset"));
    line.screenshotDirectory = parser.value(QStringLiteral("screenshot-dir"));
    return line;
}

}  // namespace kestrel::gui
