// detect, live, command and the headless main job.
#include "cli_context.h"
#include "cli_live.h"
#include "protocol/port_detection.h"
#include "protocol/command_table.h"
#include "protocol/models.h"
#include "shell/text_helpers.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>

namespace kestrel::cli {

namespace {

// The state keeps the port as ComPort; the directory turns it into the device path shown under
// "port".
QString PortPath(const CliContext& ctx)
{
    return ctx.directory.DevicePath(ctx.state.ComPort);
}

// Both the JSON and the text output start from this object; code and firmware are trimmed, and the
// serial loses its trailing NULs before it is read as Latin-1.
QJsonObject IdentityJson(const CliContext& ctx)
{
    const ApplicationState& s = ctx.state;
    QJsonObject o;
    o.insert(QStringLiteral("port"), PortPath(ctx));
    o.insert(QStringLiteral("baud"), s.BaudRate);
    o.insert(QStringLiteral("code"), s.DeviceCode.trimmed());
    o.insert(QStringLiteral("firmware"), s.FirmwareVersion.trimmed());
    o.insert(QStringLiteral("serial"), QString::fromLatin1(TrimTrailingNuls(s.ProbeSerial)));
    o.insert(QStringLiteral("hv_switch"), s.HasHvSwitch);
    o.insert(QStringLiteral("can_upgrade"), s.CanUpgrade);
    return o;
}

bool ReadSerial(CliContext& ctx)
{
    // Only whether the probe answered V counts here; PrintIdentity then reads the identity from
    // the state, not from this reply.
    return ctx.link.ProbeCommand(QStringLiteral("V")).Ok();
}

void PrintIdentity(const CliContext& ctx, bool json)
{
    const QJsonObject o = IdentityJson(ctx);
    if (json) {
        PrintLine(QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)));
        return;
    }
    // Text output prints these five keys in this order; hv_switch and can_upgrade appear only in
    // JSON, and the baud number becomes text through QVariant.
    for (const char* key : {"port", "baud", "code", "firmware", "serial"})
        PrintLine(QStringLiteral("%1: %2").arg(QLatin1String(key), o.value(QLatin1String(key)).toVariant().toString()));
}

// Commands that change the probe are sent only after a yes.
bool ChangesProbe(const QString& code)
{
    // Lookup is case-sensitive: v is listed and V is not, and w and u are listed while the
    // uppercase reads that PrepareArguments sends before them are not.
    static const QStringList codes{QStringLiteral("v"), QStringLiteral("t"), QStringLiteral("w"), QStringLiteral("u"),
                                   QStringLiteral("NT"), QStringLiteral("NV"), QStringLiteral("NI"), QStringLiteral("NS"),
                                   QStringLiteral("NZ"), QStringLiteral("B"), QStringLiteral("R")};
    return codes.contains(code);
}

// The arguments the console would put into the state before sending.
QString PrepareArguments(CliContext& ctx, const QString& code, const QCommandLineParser& args)
{
    ApplicationState& s = ctx.state;
    // Without --number the index is 1; the value is stored in float fields of the state.
    const double number = args.isSet(QStringLiteral("number")) ? LeadingNumber(args.value(QStringLiteral("number"))) : 1;
    if (code == QLatin1String("Z") || code == QLatin1String("S")) {
        // Models with sdBlocks address both Z and S by block, so both set BlockNumber; other
        // models keep separate record and spectrum numbers.
        if (ModelOf(s).sdBlocks)
            s.BlockNumber = static_cast<float>(number);
        else if (code == QLatin1String("Z"))
            s.RecordNumber = static_cast<float>(number);
        else
            s.SpectrumNumber = static_cast<float>(number);
    } else if (code == QLatin1String("v")) {
        // A non-empty return is the error message and stops RunCommand before anything is sent.
        if (!args.isSet(QStringLiteral("serial")))
            return QStringLiteral("v needs --serial TEXT");
        s.NewProbeSerial = args.value(QStringLiteral("serial")).toLatin1();
    } else if (code == QLatin1String("t")) {
        // The time is taken as the command is prepared, so the probe gets the PC's local time from
        // just before the question and the send.
        s.RealTimeText = FormatProbeTime(DateTimeToProbeTime(QDateTime::currentDateTime()));
    } else if (code == QLatin1String("w") || code == QLatin1String("u")) {
        // Write back what the probe holds: the block is read first.
        if (!ctx.link.ProbeCommand(code.toUpper()).Ok())
            return QStringLiteral("reading the block before writing it failed");
    } else if (code == QLatin1String("P")) {
        // P is always refused here, whatever the options.
        return QStringLiteral("program sections are written by the firmware upgrade only");
    }
    return {};
}

}  // namespace

int RunDetect(CliContext& ctx, const QCommandLineParser& args)
{
    if (!ctx.FindProbe())
        return kFailed;
    if (!ReadSerial(ctx))
        return Fail(QStringLiteral("the probe did not tell its serial number"));
    PrintIdentity(ctx, args.isSet(QStringLiteral("json")));
    return kOk;
}

int RunLive(CliContext& ctx, const QCommandLineParser& args)
{
    // An absent --count and text that is not a number both give 0.
    const int count = args.isSet(QStringLiteral("count")) ? args.value(QStringLiteral("count")).toInt() : 0;
    if (!ctx.FindProbe())
        return kFailed;
    return RunLiveReadings(ctx, count, args.isSet(QStringLiteral("json")), args.isSet(QStringLiteral("stats")));
}

int RunCommand(CliContext& ctx, const QCommandLineParser& args, const QStringList& positional)
{
    // positional holds the word command itself and then the code, so anything but two words is a
    // usage error.
    if (positional.size() != 2)
    {
        Fail(QStringLiteral("usage: command CODE"));
        return kUsage;
    }
    const QString code = positional.at(1);
    // The code is checked before FindProbe, so a wrong code is a usage error that never opens a
    // port.
    if (!CommandCodes().contains(code))
    {
        Fail(QStringLiteral("unknown command code %1 (known: %2)").arg(code, CommandCodes().join(QLatin1Char(' '))));
        return kUsage;
    }
    if (!ctx.FindProbe())
        return kFailed;
    // PrepareArguments runs before the question, so for w and u the block is already read from the
    // probe even if the user then declines.
    const QString problem = PrepareArguments(ctx, code, args);
    if (!problem.isEmpty())
        return Fail(problem);
    // main sets the frontend's assume-yes from --yes, which the refusal message names.
    if (ChangesProbe(code) && !ctx.frontend.askYesNo(QStringLiteral("Send %1 to the probe?").arg(code), QStringLiteral("?")))
        return Fail(QStringLiteral("not sent: %1 changes the probe and needs --yes").arg(code));
    // The console is emptied first so that the text printed after the send is this command's
    // output alone, with CRLF line ends turned into LF.
    ctx.frontend.clearConsole();
    const ProbeReply reply = ctx.link.ProbeCommand(code);
    PrintLine(ctx.frontend.consoleText().replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    if (!reply.Ok())
        return Fail(QStringLiteral("%1 failed: %2").arg(code, QString::fromLatin1(ctx.state.ReplyText)));
    return kOk;
}

namespace {

int ShowLiveValuesOfFoundProbe(CliContext& ctx, const QCommandLineParser& args)
{
    const bool json = args.isSet(QStringLiteral("json"));
    // A ProbeFound of 1 means RunMainJob's search already found the probe, so a second search is
    // skipped.
    if (ctx.state.ProbeFound != 1 && !ctx.FindProbe())
        return kFailed;
    if (!ReadSerial(ctx))
        return Fail(QStringLiteral("the probe did not tell its serial number"));
    PrintIdentity(ctx, json);
    const int count = args.isSet(QStringLiteral("count")) ? args.value(QStringLiteral("count")).toInt() : 0;
    return RunLiveReadings(ctx, count, json, args.isSet(QStringLiteral("stats")));
}

}  // namespace

// The simulated probe, when no probe answers, is started here on the main
// thread: its process belongs to the thread that waits for its events.
int RunMainJob(CliContext& ctx, const QCommandLineParser& args)
{
    if (!ctx.simulator) {
        // The search runs under a Search link request; when it finds no probe, ReportHeldPorts is
        // called before the result falls back.
        const int found = ctx.OnLink(LinkRequest::Search, [&ctx] {
            RedetectProbe(ctx.link);
            if (ctx.state.ProbeFound == 1)
                return kOk;
            ctx.ReportHeldPorts();
            return kFailed;
        });
        // Any result but kOk switches to the simulated probe with --sim-preset, whose default is
        // kavor.
        if (found != kOk) {
            std::fprintf(stderr, "kestrelgauge-cli: no probe attached; using the simulated probe\n");
            if (!ctx.StartSimulator(args.value(QStringLiteral("sim-preset"))))
                return kFailed;
        }
    }
    return ctx.OnLink(LinkRequest::UserAction, [&] { return ShowLiveValuesOfFoundProbe(ctx, args); });
}

}  // namespace kestrel::cli
