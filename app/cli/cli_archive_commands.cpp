// archive probes|records|spectra|import|delete: the lasting archive from the
// command line.
#include "archive/archive.h"
#include "archive/archive_file_import.h"
#include "archive/archive_formats.h"
#include "archive/archive_summary.h"
#include "archive/archive_time.h"
#include "archive/measurements.h"
#include "cli_context.h"
#include "shell/data_directory.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <cstdio>

namespace kestrel::cli {

namespace {

using archive::Archive;
using archive::TimeRange;

const char* kArchiveUsage =
    "usage: archive probes [--json]\n"
    "       archive records --serial S [--from T] [--to T] [--format csv|jsonl] [--unit bq|pci] [--out FILE]\n"
    "       archive spectra --serial S [--from T] [--to T] [--format csv|jsonl] [--out FILE]\n"
    "       archive import FILE... [--offset +HH:MM] [--speed 19200|115200] [--serial S] [--json]\n"
    "       archive delete --serial S [--from T] [--to T] [--yes] [--measured-too]";

// Prints the specific problem first, when there is one, then the full usage text, and returns the
// usage exit code so that callers can return the result directly.
int ArchiveUsage(const QString& problem = {})
{
    if (!problem.isEmpty())
        Fail(problem);
    Fail(QString::fromLatin1(kArchiveUsage));
    return kUsage;
}

// Without a data directory in the context, the default DataDirectory is used; otherwise the one
// given on the command line.
QString ArchiveFilePath(const CliContext& ctx)
{
    return archive::ArchivePath(ctx.dataDir.isEmpty() ? DataDirectory() : DataDirectory(ctx.dataDir));
}

// An invalid time becomes an empty string, so a probe without records gets an empty first_record
// or last_record field in both the JSON and the tab-separated listing.
QString Time(const QDateTime& time)
{
    return time.isValid() ? archive::IsoWithOffset(time) : QString();
}

int ListProbes(const CliContext& ctx, const QCommandLineParser& args)
{
    Archive archive;
    if (!OpenArchive(ctx, archive, false))
        return kFailed;
    // Failure is detected through LastFailure's text and not through the returned list, because an
    // empty list is also the normal answer for an archive without probes.
    const QVector<archive::ArchivedProbe> probes = archive.Probes();
    if (!archive.LastFailure().Text().isEmpty())
        return Fail(archive.LastFailure().Text());
    if (args.isSet(QStringLiteral("json"))) {
        QJsonArray list;
        for (const archive::ArchivedProbe& p : probes)
            list.append(QJsonObject{{QStringLiteral("serial"), p.identity.serial},
                                    {QStringLiteral("device_code"), p.identity.deviceCode},
                                    {QStringLiteral("firmware"), p.identity.firmware},
                                    {QStringLiteral("records"), p.records},
                                    {QStringLiteral("spectra"), p.spectra},
                                    {QStringLiteral("first_record"), Time(p.firstRecord)},
                                    {QStringLiteral("last_record"), Time(p.lastRecord)},
                                    {QStringLiteral("invalid_times"), p.invalidTimes},
                                    {QStringLiteral("conflicts"), p.conflicts}});
        std::fputs(QJsonDocument(list).toJson(QJsonDocument::Indented).constData(), stdout);
        return kOk;
    }
    // The header names the same nine columns, in the same order, as each row printed below and
    // each JSON object above.
    PrintLine(QStringLiteral("serial\tdevice_code\tfirmware\trecords\tspectra\tfirst_record\tlast_record\t"
                             "invalid_times\tconflicts"));
    for (const archive::ArchivedProbe& p : probes)
        PrintLine(QStringList{p.identity.serial, p.identity.deviceCode, p.identity.firmware,
                              QString::number(p.records), QString::number(p.spectra), Time(p.firstRecord),
                              Time(p.lastRecord), QString::number(p.invalidTimes), QString::number(p.conflicts)}
                      .join(u'\t'));
    return kOk;
}

// Standard output, or --out written whole or not at all.
class Output {
public:
    // With an empty path, the QFile wraps the process's stdout. Otherwise the QSaveFile writes to
    // a temporary file that replaces the target only on commit(), so a failed export leaves any
    // earlier file at that path untouched.
    explicit Output(const QString& path) : path_(path)
    {
        if (path.isEmpty())
            ok_ = out_.open(stdout, QIODevice::WriteOnly);
        else
            ok_ = file_.open(QIODevice::WriteOnly);
    }
    // Device, ErrorText and Commit all choose between the two files by the path, so the path must
    // not change after construction.
    QIODevice& Device() { return path_.isEmpty() ? static_cast<QIODevice&>(out_) : file_; }
    bool Opened() const { return ok_; }
    QString ErrorText() const { return path_.isEmpty() ? out_.errorString() : file_.errorString(); }
    // For stdout this only flushes; for a file it is the single point where the target is
    // replaced. Skipping it discards everything written.
    bool Commit() { return path_.isEmpty() ? out_.flush() : file_.commit(); }

private:
    QString path_;
    QFile out_;
    // path_ is declared before file_, so it is already set when file_ is constructed from it.
    QSaveFile file_{path_};
    bool ok_ = false;
};

// The defaults are used when --format or --unit is absent: CSV, and becquerel per cubic metre.
struct ItemQuery {
    QString serial;
    TimeRange range;
    archive::FileFormat format = archive::FileFormat::Csv;
    archive::RadonUnit unit = archive::RadonUnit::BqPerM3;
};

// --serial, --from, --to, --format and --unit; an exit code when they are wrong.
std::optional<int> ReadItemQuery(const QCommandLineParser& args, ItemQuery* q)
{
    // A missing or empty --serial is refused, so an export always covers a single probe.
    q->serial = args.value(QStringLiteral("serial"));
    if (q->serial.isEmpty())
        return ArchiveUsage(QStringLiteral("give the probe with --serial (archive probes lists them)"));
    // ReadRange has already printed its own problem, so only the exit code is returned, without
    // the usage text.
    if (!ReadRange(args, &q->range))
        return kUsage;
    // The value is lower-cased, so "JSONL" and "Csv" are accepted. "json" is taken as a synonym
    // for JSON Lines, and an empty value keeps the CSV default.
    const QString format = args.value(QStringLiteral("format")).toLower();
    if (format == QLatin1String("jsonl") || format == QLatin1String("json"))
        q->format = archive::FileFormat::JsonLines;
    else if (!format.isEmpty() && format != QLatin1String("csv"))
        return ArchiveUsage(QStringLiteral("unknown --format %1").arg(format));
    const QString unit = args.value(QStringLiteral("unit")).toLower();
    if (unit == QLatin1String("pci"))
        q->unit = archive::RadonUnit::PciPerL;
    else if (!unit.isEmpty() && unit != QLatin1String("bq"))
        return ArchiveUsage(QStringLiteral("unknown --unit %1 (bq or pci)").arg(unit));
    return std::nullopt;
}

// Without --from and --to the export is every item, those without a valid
// time last.
bool WholeHistory(const TimeRange& range)
{
    return !range.from.isValid() && !range.to.isValid();
}

// The spectra flag picks between the spectrum writer and the record writer. Everything else
// (query, archive, output and error reporting) is shared by both.
int WriteItems(const CliContext& ctx, const QCommandLineParser& args, bool spectra)
{
    ItemQuery q;
    if (const std::optional<int> wrong = ReadItemQuery(args, &q))
        return *wrong;
    Archive archive;
    if (!OpenArchive(ctx, archive, false))
        return kFailed;
    // The probe is checked before --out is opened, so a wrong serial stops the command before any
    // output has been started.
    if (!archive.HasProbe(q.serial))
        return Fail(QStringLiteral("the archive holds no probe %1 (archive probes lists them)").arg(q.serial));
    Output out(args.value(QStringLiteral("out")));
    if (!out.Opened())
        return Fail(QStringLiteral("%1: %2").arg(args.value(QStringLiteral("out")), out.ErrorText()));
    bool read = false, written = false;
    if (spectra) {
        archive::SpectrumWriter writer(out.Device(), q.format);
        // The callback returns the writer's state after each item, so the archive's iteration sees
        // a write failure as soon as it happens.
        const auto write = [&writer](const archive::ArchivedSpectrum& s) {
            writer.Write(s);
            return writer.Ok();
        };
        // Untimed spectra are appended only for a whole-history export and only after the timed
        // pass succeeded, because && short-circuits. With --from or --to they are left out, since
        // they cannot be placed in a range.
        read = archive.ForEachSpectrum(q.serial, q.range, write)
            && (!WholeHistory(q.range) || archive.ForEachUntimedSpectrum(q.serial, write));
        // Finish is called even when reading failed, so the writer can close its format; the read
        // failure is still reported first, below.
        written = writer.Finish();
    } else {
        archive::RecordWriter writer(out.Device(), q.format, q.unit);
        const auto write = [&writer](const archive::ArchivedRecord& r) {
            writer.Write(r);
            return writer.Ok();
        };
        // Records follow the same order as spectra: first the timed ones in the range, then the
        // untimed ones only for a whole-history export.
        read = archive.ForEachRecord(q.serial, q.range, write)
            && (!WholeHistory(q.range) || archive.ForEachUntimedRecord(q.serial, write));
        written = writer.Finish();
    }
    if (!read)
        return Fail(archive.LastFailure().Text());
    // A false from the writer or from Commit leaves nothing at the --out path. The reason comes
    // from the Output device, not from the writer.
    if (!written || !out.Commit())
        return Fail(QStringLiteral("the output could not be written: %1").arg(out.ErrorText()));
    return kOk;
}

// Turns the way an import chose the probe clock's offset into a phrase for the report.
QString OffsetSourceText(archive::OffsetSource source)
{
    switch (source) {
    case archive::OffsetSource::Given: return QStringLiteral("given with --offset");
    case archive::OffsetSource::LastMeasured: return QStringLiteral("last measured on this probe");
    case archive::OffsetSource::Measured: return QStringLiteral("measured");
    // PcClock, and any value not named in this switch, falls through to the text after it.
    case archive::OffsetSource::PcClock: break;
    }
    return QStringLiteral("the PC's current offset: no download measured this probe's clock");
}

// --offset ±HH:MM (or ±HHMM, Z); nullopt when not given, false when wrong.
bool ReadOffset(const QCommandLineParser& args, std::optional<int>* offset)
{
    if (!args.isSet(QStringLiteral("offset")))
        return true;
    // The offset is appended to a fixed date and parsed as a time, which reuses the time parser's
    // offset syntax. For example, "+02:00" becomes "2000-01-01T00:00+02:00", giving 7200 seconds,
    // and "Z" gives UTC, that is 0.
    const std::optional<QDateTime> probe =
        archive::ParseTimeBound(QStringLiteral("2000-01-01T00:00") + args.value(QStringLiteral("offset")), false);
    // A suffix the parser reads as local time, with no offset, is refused: only an explicit offset
    // or UTC counts.
    if (!probe || (probe->timeSpec() != Qt::OffsetFromUTC && probe->timeSpec() != Qt::UTC))
        return false;
    *offset = probe->offsetFromUtc();
    return true;
}

void PrintImport(const QString& file, const archive::AddCounts& records, const archive::AddCounts& spectra,
                 const archive::ClockOffset& clock, const QStringList& refusals, bool json)
{
    // The text report writes the offset with a "UTC" prefix, while the JSON field carries only the
    // bare offset text.
    const QString offset = QStringLiteral("UTC") + archive::OffsetText(clock.seconds);
    if (json) {
        QJsonObject object{{QStringLiteral("file"), file},
                           {QStringLiteral("records"), archive::CountsJson(records)},
                           {QStringLiteral("spectra"), archive::CountsJson(spectra)},
                           {QStringLiteral("offset"), archive::OffsetText(clock.seconds)},
                           {QStringLiteral("offset_source"), OffsetSourceText(clock.source)},
                           {QStringLiteral("refused_rows"), QJsonArray::fromStringList(refusals)}};
        // Each imported file becomes one compact JSON object on its own line, so several files on
        // one command give JSON Lines.
        std::fputs(QJsonDocument(object).toJson(QJsonDocument::Compact).append('\n').constData(), stdout);
        return;
    }
    PrintLine(QStringLiteral("%1: probe times converted with %2 (%3)").arg(file, offset, OffsetSourceText(clock.source)));
    PrintLine(archive::DescribeCounts(QStringLiteral("  records"), records));
    PrintLine(archive::DescribeCounts(QStringLiteral("  spectra"), spectra));
    for (const QString& refusal : refusals)
        PrintLine(QStringLiteral("  refused: ") + refusal);
}

// Exported CSV or JSON Lines files carry their own times and offsets. Only the serial comes from
// the command line, because the export file does not name its probe.
int ImportExportFile(Archive& archive, const QString& file, const QString& serial, bool json)
{
    archive::FileImportResult imported;
    QString error;
    if (!archive::ImportArchiveFile(archive, file, serial, &imported, &error))
        return Fail(error);
    // An export file holds either spectra or records, and imported.spectra decides which key or
    // label the counts are reported under.
    const QString what = imported.spectra ? QStringLiteral("spectra") : QStringLiteral("records");
    if (json) {
        const QJsonObject object{{QStringLiteral("file"), file},
                                 {what, archive::CountsJson(imported.counts)},
                                 {QStringLiteral("refused_rows"), QJsonArray::fromStringList(imported.refusals)}};
        std::fputs(QJsonDocument(object).toJson(QJsonDocument::Compact).append('\n').constData(), stdout);
        return kOk;
    }
    PrintLine(QStringLiteral("%1: items of probe %2, with the times and offsets the file gives").arg(file, serial));
    PrintLine(archive::DescribeCounts(QStringLiteral("  ") + what, imported.counts));
    for (const QString& refusal : imported.refusals)
        PrintLine(QStringLiteral("  refused: ") + refusal);
    return kOk;
}

// Every argument is checked before the archive is opened, so a usage error neither creates the
// archive nor imports part of the files.
int ImportFiles(const CliContext& ctx, const QCommandLineParser& args, const QStringList& files)
{
    if (files.isEmpty())
        return ArchiveUsage(QStringLiteral("archive import needs the working copies to read (DATABASE/SN_*.MDB)"));
    std::optional<int> offset;
    if (!ReadOffset(args, &offset))
        return ArchiveUsage(QStringLiteral("--offset takes the probe clock's UTC offset as +HH:MM or -HH:MM"));
    const QString speed = args.value(QStringLiteral("speed"));
    // Only the two listed baud rates are accepted. An absent --speed later becomes 0 through
    // toInt(), which is passed to ImportWorkingCopy unchanged.
    if (!speed.isEmpty() && speed != QLatin1String("19200") && speed != QLatin1String("115200"))
        return ArchiveUsage(QStringLiteral("--speed takes 19200 or 115200"));
    const QString serial = args.value(QStringLiteral("serial"));
    // Any export file in the list needs --serial, and this is checked for all files before any
    // import starts.
    for (const QString& file : files) {
        if (archive::IsArchiveExportFile(file) && serial.isEmpty())
            return ArchiveUsage(QStringLiteral("%1: an exported CSV or JSON Lines file needs --serial S, the probe "
                                               "whose items it holds").arg(file));
    }
    Archive archive;
    // create is true here, unlike the other archive commands, so an import can make a new archive
    // file.
    if (!OpenArchive(ctx, archive, true))
        return kFailed;
    int result = kOk;
    for (const QString& file : files) {
        if (archive::IsArchiveExportFile(file)) {
            // A failed file only sets the final exit code to kFailed; the remaining files are
            // still imported, and an earlier failure is never reset to kOk.
            result = ImportExportFile(archive, file, serial, args.isSet(QStringLiteral("json"))) == kOk ? result : kFailed;
            continue;
        }
        archive::AddCounts records, spectra;
        archive::ClockOffset used;
        // When --offset is absent, the optional is empty and the archive picks the offset itself;
        // the way it chose comes back in used.source.
        if (!archive.ImportWorkingCopy(file, &records, &spectra, offset, &used, speed.toInt())) {
            result = Fail(archive.LastFailure().Text());
            continue;
        }
        // The refusals are read right after this file's import, so each report lists the refusals
        // of that file.
        PrintImport(file, records, spectra, used, archive.ImportRefusals(), args.isSet(QStringLiteral("json")));
    }
    return result;
}

// Gives the range as a phrase for the delete question. With only --to given, for example, it reads
// "the start to" followed by that time.
QString RangeText(const TimeRange& range)
{
    if (!range.from.isValid() && !range.to.isValid())
        return QStringLiteral("all times");
    return QStringLiteral("%1 to %2").arg(range.from.isValid() ? Time(range.from) : QStringLiteral("the start"),
                                          range.to.isValid() ? Time(range.to) : QStringLiteral("the end"));
}

// Records that measurements use are deleted only after a second yes that
// --yes does not give: on the terminal, or with --measured-too.
std::optional<int> KeepMeasured(CliContext& ctx, Archive& archive, const QString& serial, const TimeRange& range,
                                const QCommandLineParser& args)
{
    // Only measurements that overlap this probe and range are collected; any one of them makes the
    // deletion need the extra confirmation.
    archive::MeasurementBook book(archive);
    QVector<archive::Measurement> used;
    if (!book.Overlapping(serial, range, &used))
        return Fail(book.LastFailure().Text());
    if (used.isEmpty())
        return std::nullopt;
    // confirmLoss is armed from --measured-too right before the question, so this answer does not
    // come from the plain --yes used for the first question.
    ctx.frontend.setConfirmLoss(args.isSet(QStringLiteral("measured-too")));
    const QString question = QStringLiteral("Measurements use items of this range: %1. Their reports could not be "
                                            "made again. Delete those items all the same?")
                                 .arg(archive::NameMeasurements(used));
    // A yes returns nullopt, which tells DeleteItems to go on with the deletion.
    if (ctx.frontend.confirmLoss(question))
        return std::nullopt;
    return Fail(QStringLiteral("nothing deleted: measurements %1 use this range; answer yes on the terminal or give "
                               "--measured-too to delete their items all the same")
                    .arg(archive::NameMeasurements(used)));
}

// The order is: read the arguments, open the archive, count, ask the general question, check for
// measurements, and only then delete. Any refusal on the way leaves the archive unchanged.
int DeleteItems(CliContext& ctx, const QCommandLineParser& args)
{
    const QString serial = args.value(QStringLiteral("serial"));
    // --serial is required, but without --from and --to the range covers every time of that one
    // probe.
    if (serial.isEmpty())
        return ArchiveUsage(QStringLiteral("archive delete needs --serial: it never deletes every probe at once"));
    TimeRange range;
    if (!ReadRange(args, &range))
        return kUsage;
    Archive archive;
    if (!OpenArchive(ctx, archive, false))
        return kFailed;
    qint64 records = 0, spectra = 0, readings = 0;
    // The counts are taken before asking, so the question states exactly how many records, spectra
    // and readings are at stake.
    if (!archive.CountRange(serial, range, &records, &spectra, &readings))
        return Fail(archive.LastFailure().Text());
    const QString question = QStringLiteral("Delete %1 records, %2 spectra and %3 readings of probe %4 (%5) "
                                            "from the archive for good?")
                                 .arg(records).arg(spectra).arg(readings).arg(serial, RangeText(range));
    if (!ctx.frontend.askYesNo(question, QString()))
        return Fail(QStringLiteral("nothing deleted: deleting needs a yes on the terminal or --yes"));
    if (const std::optional<int> kept = KeepMeasured(ctx, archive, serial, range, args))
        return *kept;
    qint64 removed = 0;
    if (!archive.DeleteRange(serial, range, &removed))
        return Fail(archive.LastFailure().Text());
    // Prints the total that DeleteRange reports as removed, which the question may have split into
    // three counts.
    PrintLine(QStringLiteral("deleted: %1").arg(removed));
    return kOk;
}

}  // namespace

int RunArchive(CliContext& ctx, const QCommandLineParser& args, const QStringList& positional)
{
    // positional[0] is the command word itself; value(1) yields an empty string when no subcommand
    // is given, which ends in the usage text.
    const QString what = positional.value(1);
    if (what == QLatin1String("probes"))
        return ListProbes(ctx, args);
    if (what == QLatin1String("records") || what == QLatin1String("spectra"))
        return WriteItems(ctx, args, what == QLatin1String("spectra"));
    // Everything after the subcommand word is passed on as the list of files to import.
    if (what == QLatin1String("import"))
        return ImportFiles(ctx, args, positional.mid(2));
    if (what == QLatin1String("delete"))
        return DeleteItems(ctx, args);
    return ArchiveUsage();
}

// With create false, a missing archive file is reported and refused before Open is called, so
// read-only commands never create an archive as a side effect.
bool OpenArchive(const CliContext& ctx, archive::Archive& archive, bool create)
{
    const QString path = ArchiveFilePath(ctx);
    if (!create && !QFileInfo::exists(path)) {
        Fail(QStringLiteral("there is no archive yet (%1): a download or archive import makes it").arg(path));
        return false;
    }
    if (archive.Open(path))
        return true;
    Fail(archive.LastFailure().Text());
    return false;
}

bool ReadRange(const QCommandLineParser& args, archive::TimeRange* range)
{
    // --from is read first, then --to. The flag tells ParseGivenTime which end of the range the
    // time belongs to.
    for (const bool isEnd : {false, true}) {
        const QString name = isEnd ? QStringLiteral("to") : QStringLiteral("from");
        if (!args.isSet(name))
            continue;
        QString problem;
        const std::optional<QDateTime> bound = archive::ParseGivenTime(name, args.value(name), isEnd, true, &problem);
        // On failure the problem is printed here; a --from already stored in the range stays
        // there, but callers stop on false anyway.
        if (!bound) {
            Fail(problem);
            return false;
        }
        (isEnd ? range->to : range->from) = *bound;
    }
    return true;
}

}  // namespace kestrel::cli
