#include "sim_options.h"

#include "usb_adapter.h"

#include <QCommandLineParser>
#include <cstdio>

namespace kestrel::sim {

namespace {

constexpr int kMaxStoredItems = 65535;  // numbers travel as two bytes
// The range of a common adapter chip's latency timer.
constexpr int kLowestAdapterLatencyMs = 1;
constexpr int kHighestAdapterLatencyMs = 255;

void DeclareOptions(QCommandLineParser& parser)
{
    parser.setApplicationDescription(QStringLiteral(
        "A simulated radon probe on a pseudo-terminal. Prints the terminal's path as its first line, "
        "then runs until killed or until its standard input ends."));
    parser.addHelpOption();
    parser.addOptions({
        {QStringLiteral("preset"), QStringLiteral("Probe model: %1 (default kavor).").arg(PresetNames().join(QStringLiteral(", "))),
         QStringLiteral("name"), QStringLiteral("kavor")},
        {QStringLiteral("serial"), QStringLiteral("Serial number, up to 10 characters."), QStringLiteral("text")},
        {QStringLiteral("device-code"), QStringLiteral("Device code, up to 10 characters."), QStringLiteral("text")},
        {QStringLiteral("firmware"), QStringLiteral("Firmware version, up to 10 characters."), QStringLiteral("text")},
        {QStringLiteral("records"), QStringLiteral("Stored records (default 120)."), QStringLiteral("n"), QStringLiteral("120")},
        {QStringLiteral("spectra"), QStringLiteral("Stored spectra (default 12)."), QStringLiteral("n"), QStringLiteral("12")},
        {QStringLiteral("seed"), QStringLiteral("Seed of the measured data (default 1)."), QStringLiteral("n"), QStringLiteral("1")},
        {QStringLiteral("flash-out"), QStringLiteral("File that receives the program image on reset."),
         QStringLiteral("file")},
        {QStringLiteral("pace"), QStringLiteral("Deliver replies no faster than the baud rate.")},
        {QStringLiteral("adapter-latency"),
         QStringLiteral("Pass replies through a USB serial adapter that holds bytes until %1 of them fill a packet or "
                        "MS milliseconds (1 to 255) pass since the first one held.")
             .arg(UsbAdapter::kPacketPayload),
         QStringLiteral("MS")},
        {QStringLiteral("fault"), QStringLiteral("Apply fault KIND to the N-th answered request (repeatable). Kinds: %1.")
                                      .arg(FaultKindNames().join(QStringLiteral(", "))),
         QStringLiteral("KIND:N")},
        {QStringLiteral("odd-time"),
         QStringLiteral("Record or spectrum number K holds the raw time RAW (default 0xFFFFFFFF, as erased flash "
                        "reads; decimal or 0x-hex), e.g. record:7 or spectrum:3:0xFFFF1234 (repeatable)."),
         QStringLiteral("record|spectrum:K[:RAW]")},
        {QStringLiteral("random-faults"),
         QStringLiteral("Commit faults at random, in percent of the answered requests, e.g. drop=5,crc=2,stray=1,split=2,late=1,dup=1 "
                        "(drop: noreply, crc: badcheck; any kind but vanish). Seeded by --seed."),
         QStringLiteral("KIND=PERCENT,...")},
        {QStringLiteral("vanish-every"),
         QStringLiteral("The terminal disappears after SECONDS and comes back after DOWN seconds (default 5), "
                        "again and again, at the path of --link (a private link when none is given)."),
         QStringLiteral("SECONDS[:DOWN]")},
        {QStringLiteral("link"), QStringLiteral("Keep a symbolic link PATH to the terminal and print PATH instead of the "
                                                "terminal's own path."),
         QStringLiteral("PATH")},
        {QStringLiteral("status-file"), QStringLiteral("Keep the counts of answered requests, faults committed and "
                                                       "disappearances in FILE (one line, rewritten as they change)."),
         QStringLiteral("FILE")},
        {QStringLiteral("ignore-stdin"), QStringLiteral("Read no control commands; run until killed.")},
        {QStringLiteral("chatty"), QStringLiteral("Be no probe but a chatty instrument: stream text lines without "
                                                  "pause and answer nothing.")},
        {QStringLiteral("clock-offset"), QStringLiteral("Run the probe clock at this UTC offset (+HH:MM or -HH:MM) "
                                                        "instead of the PC's local time, as a probe set in another "
                                                        "season or zone does."),
         QStringLiteral("OFFSET")},
        {QStringLiteral("clock-set-back"), QStringLiteral("The clock was set back by SECONDS just before record N, so N and "
                                                          "the later records repeat earlier probe times (repeatable)."),
         QStringLiteral("N:SECONDS")},
        {QStringLiteral("sentinel"), QStringLiteral("Record N carries the sentinel of FIELD: humidity (255), temperature "
                                                    "(-128) or concentration (all ones) (repeatable)."),
         QStringLiteral("N:FIELD")},
    });
}

bool Fail(const QString& message)
{
    std::fprintf(stderr, "kestrel-probe-sim: %s\n", qPrintable(message));
    return false;
}

bool ReadCount(const QCommandLineParser& parser, const QString& name, int* out)
{
    bool ok = false;
    const int value = parser.value(name).toInt(&ok);
    if (!ok || value < 0 || value > kMaxStoredItems)
        return Fail(QStringLiteral("--%1 takes a number from 0 to %2").arg(name).arg(kMaxStoredItems));
    *out = value;
    return true;
}

bool ReadText(const QCommandLineParser& parser, const QString& name, QString* out)
{
    if (!parser.isSet(name))
        return true;
    const QString value = parser.value(name);
    if (value.size() > 10 || value.toLatin1().size() != value.size())
        return Fail(QStringLiteral("--%1 takes up to 10 characters").arg(name));
    *out = value;
    return true;
}

bool ReadFaults(const QCommandLineParser& parser, QList<NumberedFault>* out)
{
    for (const QString& text : parser.values(QStringLiteral("fault"))) {
        const QStringList parts = text.split(QLatin1Char(':'));
        bool ok = false;
        const int number = parts.size() == 2 ? parts[1].toInt(&ok) : 0;
        const std::optional<FaultKind> kind = ParseFaultKind(parts.value(0));
        if (!kind || !ok || number < 1)
            return Fail(QStringLiteral("--fault takes KIND:N with N from 1, got \"%1\"").arg(text));
        out->append({*kind, number});
    }
    return true;
}

bool ReadOddTimes(const QCommandLineParser& parser, QList<OddTime>* out)
{
    for (const QString& text : parser.values(QStringLiteral("odd-time"))) {
        const QStringList parts = text.split(QLatin1Char(':'));
        const QString kind = parts.value(0);
        bool numberOk = false, rawOk = parts.size() == 2;
        const int number = parts.value(1).toInt(&numberOk);
        const uint32_t raw = parts.size() == 3 ? parts[2].toUInt(&rawOk, 0) : 0xFFFFFFFFu;
        const bool kindOk = kind == QLatin1String("record") || kind == QLatin1String("spectrum");
        if (!kindOk || parts.size() < 2 || parts.size() > 3 || !numberOk || !rawOk || number < 1 || number > kMaxStoredItems)
            return Fail(QStringLiteral("--odd-time takes record|spectrum:K[:RAW], got \"%1\"").arg(text));
        out->append({kind == QLatin1String("spectrum"), number, raw});
    }
    return true;
}

bool ReadRandomFaults(const QCommandLineParser& parser, QList<RandomFaults::Rate>* out)
{
    if (!parser.isSet(QStringLiteral("random-faults")))
        return true;
    QString error;
    const std::optional<QList<RandomFaults::Rate>> rates = ParseFaultRates(parser.value(QStringLiteral("random-faults")), &error);
    if (!rates)
        return Fail(QStringLiteral("--random-faults: %1").arg(error));
    *out = *rates;
    return true;
}

bool ReadVanishEvery(const QCommandLineParser& parser, SimOptions* options)
{
    if (!parser.isSet(QStringLiteral("vanish-every")))
        return true;
    const QStringList parts = parser.value(QStringLiteral("vanish-every")).split(QLatin1Char(':'));
    bool everyOk = false;
    bool downOk = parts.size() == 1;
    const int every = parts.value(0).toInt(&everyOk);
    const int down = parts.size() == 2 ? parts[1].toInt(&downOk) : options->vanishDownSeconds;
    if (parts.size() > 2 || !everyOk || !downOk || every < 1 || down < 1)
        return Fail(QStringLiteral("--vanish-every takes SECONDS[:DOWN_SECONDS], each from 1"));
    options->vanishEverySeconds = every;
    options->vanishDownSeconds = down;
    return true;
}

bool ReadAdapterLatency(const QCommandLineParser& parser, SimOptions* options)
{
    if (!parser.isSet(QStringLiteral("adapter-latency")))
        return true;
    bool ok = false;
    const int ms = parser.value(QStringLiteral("adapter-latency")).toInt(&ok);
    if (!ok || ms < kLowestAdapterLatencyMs || ms > kHighestAdapterLatencyMs)
        return Fail(QStringLiteral("--adapter-latency takes milliseconds from %1 to %2")
                        .arg(kLowestAdapterLatencyMs)
                        .arg(kHighestAdapterLatencyMs));
    options->adapterLatencyMs = ms;
    return true;
}

bool ReadPreset(const QCommandLineParser& parser, SimOptions* options)
{
    const std::optional<Preset> preset = FindPreset(parser.value(QStringLiteral("preset")));
    if (!preset)
        return Fail(QStringLiteral("unknown preset; choose one of %1").arg(PresetNames().join(QStringLiteral(", "))));
    options->preset = *preset;
    return ReadText(parser, QStringLiteral("serial"), &options->preset.serial)
        && ReadText(parser, QStringLiteral("device-code"), &options->preset.deviceCode)
        && ReadText(parser, QStringLiteral("firmware"), &options->preset.firmware);
}

bool ReadSeed(const QCommandLineParser& parser, uint32_t* out)
{
    bool ok = false;
    const uint32_t seed = parser.value(QStringLiteral("seed")).toUInt(&ok);
    if (!ok)
        return Fail(QStringLiteral("--seed takes a whole number"));
    *out = seed;
    return true;
}

bool ReadClockOffset(const QCommandLineParser& parser, SimOptions* options)
{
    if (!parser.isSet(QStringLiteral("clock-offset")))
        return true;
    const QString text = parser.value(QStringLiteral("clock-offset"));
    const QString digits = QString(text).remove(QLatin1Char(':'));
    bool hoursOk = false, minutesOk = false;
    const int hours = digits.mid(1, 2).toInt(&hoursOk), minutes = digits.mid(3, 2).toInt(&minutesOk);
    if (digits.size() != 5 || (digits[0] != u'+' && digits[0] != u'-') || !hoursOk || !minutesOk || hours > 14
        || minutes > 59)
        return Fail(QStringLiteral("--clock-offset takes +HH:MM or -HH:MM"));
    options->clockUtcOffset = (digits[0] == u'-' ? -1 : 1) * (hours * 3600 + minutes * 60);
    return true;
}

bool ReadClockSetBacks(const QCommandLineParser& parser, SimOptions* options)
{
    for (const QString& text : parser.values(QStringLiteral("clock-set-back"))) {
        bool numberOk = false, secondsOk = false;
        const int number = text.section(u':', 0, 0).toInt(&numberOk);
        const int seconds = text.section(u':', 1).toInt(&secondsOk);
        if (!numberOk || !secondsOk || number < 1 || seconds < 1 || text.count(u':') != 1)
            return Fail(QStringLiteral("--clock-set-back takes N:SECONDS, each from 1, got \"%1\"").arg(text));
        options->clockSetBacks.append({number, seconds});
    }
    return true;
}

bool ReadSentinels(const QCommandLineParser& parser, SimOptions* options)
{
    static const QStringList fields{QStringLiteral("humidity"), QStringLiteral("temperature"),
                                    QStringLiteral("concentration")};
    for (const QString& text : parser.values(QStringLiteral("sentinel"))) {
        bool numberOk = false;
        const int number = text.section(u':', 0, 0).toInt(&numberOk);
        const qsizetype field = fields.indexOf(text.section(u':', 1));
        if (!numberOk || number < 1 || field < 0)
            return Fail(QStringLiteral("--sentinel takes N:humidity|temperature|concentration, got \"%1\"").arg(text));
        options->sentinels.append({number, SimOptions::SentinelField(field)});
    }
    return true;
}

}  // namespace

std::optional<SimOptions> ParseSimOptions(const QStringList& arguments)
{
    QCommandLineParser parser;
    DeclareOptions(parser);
    parser.process(arguments);  // handles --help and unknown options itself
    SimOptions options;
    const bool valid = ReadPreset(parser, &options)
        && ReadCount(parser, QStringLiteral("records"), &options.records)
        && ReadCount(parser, QStringLiteral("spectra"), &options.spectra)
        && ReadSeed(parser, &options.seed)
        && ReadFaults(parser, &options.faults)
        && ReadOddTimes(parser, &options.oddTimes)
        && ReadRandomFaults(parser, &options.randomFaults)
        && ReadVanishEvery(parser, &options)
        && ReadClockOffset(parser, &options)
        && ReadClockSetBacks(parser, &options)
        && ReadSentinels(parser, &options)
        && ReadAdapterLatency(parser, &options);
    if (!valid)
        return std::nullopt;
    options.flashOut = parser.value(QStringLiteral("flash-out"));
    options.pace = parser.isSet(QStringLiteral("pace"));
    options.readControl = !parser.isSet(QStringLiteral("ignore-stdin"));
    options.link = parser.value(QStringLiteral("link"));
    options.statusFile = parser.value(QStringLiteral("status-file"));
    options.chatty = parser.isSet(QStringLiteral("chatty"));
    return options;
}

}  // namespace kestrel::sim
