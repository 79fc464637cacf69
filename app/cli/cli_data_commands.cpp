// download, history, export and delete: the data path without windows.
#include "acquisition/download.h"
#include "acquisition/panel_actions.h"
#include "archive/archive_summary.h"
#include "cli_signals.h"
#include "cli_context.h"
#include "export/record_export.h"
#include "export/spectrum_export.h"
#include "shell/data_directory.h"
#include "shell/string_table.h"
#include "shell/text_helpers.h"
#include "store/database_path.h"
#include "store/probe_database.h"
#include "store/probe_store.h"
#include "views/record_history.h"
#include "views/spectrum_list.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <csignal>
#include <limits>
#include <cstdio>

namespace kestrel::cli {

namespace {

DataDirectory MakeDataDirectory(const CliContext& ctx)
{
    return ctx.dataDir.isEmpty() ? DataDirectory() : DataDirectory(ctx.dataDir);
}

// The data directory must be usable before the probe is touched.
bool PrepareDataDirectory(const DataDirectory& data)
{
    // EnsureWorkingDirectories returns an empty text when the directories are usable and the
    // reason otherwise.
    const QString problem = data.EnsureWorkingDirectories();
    if (problem.isEmpty())
        return true;
    Fail(QStringLiteral("the data directory %1 cannot be used: %2").arg(data.Path(), problem));
    return false;
}

// Connects to the probe and makes it the probe whose data are stored and shown.
bool ConnectProbe(CliContext& ctx)
{
    if (!ctx.FindProbe())
        return false;
    // The serial is taken from state.ProbeSerial only after this command is answered. Its trailing
    // NULs are trimmed before it becomes entry 1 of the probe list and the selected probe.
    if (!ctx.link.ProbeCommand(QStringLiteral("V")).Ok()) {
        Fail(QStringLiteral("the probe did not tell its serial number"));
        return false;
    }
    ctx.state.ProbeList[1] = QString::fromLatin1(TrimTrailingNuls(ctx.state.ProbeSerial));
    ctx.state.SelectedProbe = 1;
    return true;
}

// The probe whose database the views read: --serial, else the only database
// there is, else the attached probe.
bool ChooseProbeForViews(CliContext& ctx, const QCommandLineParser& args, const DataDirectory& data)
{
    QString serial = args.value(QStringLiteral("serial"));
    // Database files are named SN_<serial>.MDB. With no --serial and exactly one such file, mid(3)
    // drops "SN_" and chopped(4) drops ".MDB", so SN_1234.MDB gives 1234. With no file or several,
    // the attached probe is asked instead.
    const QStringList files = QDir(data.DatabaseDirectory()).entryList({QStringLiteral("SN_*.MDB")}, QDir::Files);
    if (serial.isEmpty() && files.size() == 1)
        serial = files.first().mid(3).chopped(4);
    if (serial.isEmpty())
        return ConnectProbe(ctx);
    // A serial chosen this way is only written into the state; the probe is not contacted.
    ctx.state.ProbeList[1] = serial;
    ctx.state.ProbeSerial = serial.toLatin1();
    return true;
}

// The spectra the working copy holds go into the archive before they are replaced.
int ClearStoredSpectra(CliContext& ctx, const DataDirectory& data)
{
    // The path is resolved first because both archiving and deleting work on it. If archiving
    // fails, nothing is deleted and kArchiveFailed is returned instead of kFailed.
    ctx.state.ProbeDatabasePath = CurrentProbeDatabasePath(ctx.state, data);
    if (!ArchiveWorkingCopy(ctx.state, ctx.frontend, data, ctx.state.ProbeDatabasePath))
        return kArchiveFailed;
    QString error;
    if (DeleteStoredSpectra(ctx.state.ProbeDatabasePath, &error))
        return kOk;
    return Fail(error);
}

// The history shows no rows beyond its limit, so neither it nor the export
// built from it may pass a cut-off list as the whole.
QString HistoryProblem(const HistoryResult& result)
{
    // A read error is reported before the row limit, so a failed query never turns into a
    // too-many-records message.
    if (!result.errorText.isEmpty())
        return result.errorText;
    if (result.tooManyRecords)
        return QStringLiteral("more than %1 records match: choose a range with --from and --to").arg(kHistoryRowLimit);
    return {};
}

void SetRange(ApplicationState& s, const QCommandLineParser& args)
{
    // A missing --from becomes the text "1" as the lower bound. A missing --to becomes 2147483647,
    // the largest int32.
    s.HistoryFromText = args.isSet(QStringLiteral("from")) ? args.value(QStringLiteral("from")) : QStringLiteral("1");
    // Without --to every record is asked for, so that more than the history
    // can show is refused rather than cut off at its limit.
    s.HistoryToText = args.isSet(QStringLiteral("to")) ? args.value(QStringLiteral("to"))
                                                       : QString::number(std::numeric_limits<int32_t>::max());
}

// Why a download that answered did not complete; empty when it did.
QString IncompleteDownload(const CliContext& ctx, const DownloadOutcome& outcome)
{
    // The checks run from probe change to cancellation, and the first that holds is the only
    // reason given. For example, a store failure after a probe change reports only the change.
    if (outcome.probeChanged)
        return QStringLiteral("probe %1 was replaced by probe %2: the download was stopped")
            .arg(outcome.probeSerial, outcome.otherSerial);
    if (outcome.storeFailed) {
        // An empty store-failure text is reported as a probe without a serial number.
        const QString why = outcome.storeFailure.Text().isEmpty() ? QStringLiteral("the probe has no serial number") : outcome.storeFailure.Text();
        return QStringLiteral("storing failed, the download was stopped: ") + why;
    }
    // Localised texts from the string table in the state's language, trimmed of surrounding
    // whitespace.
    if (outcome.readFailed)
        return LocalText(76, ctx.state.LanguageIndex).trimmed();
    if (outcome.sdCardUnreadable)
        return LocalText(78, ctx.state.LanguageIndex).trimmed();
    if (outcome.firstReadFailed)
        return LocalText(66, ctx.state.LanguageIndex).trimmed();
    if (outcome.cancelled)
        return QStringLiteral("cancelled; what was read is stored");
    return {};
}

// Builds the --json result. The count, clock and completed fields are always present.
// other_serial, database, archive_error and problem appear only when the probe changed, the
// database file exists, archiving failed and there is a problem, respectively.
QJsonObject DownloadJson(const CliContext& ctx, const DownloadOutcome& outcome, const QString& problem)
{
    QJsonObject o;
    o.insert(QStringLiteral("completed"), outcome.completed());
    o.insert(QStringLiteral("serial"), outcome.probeSerial);
    if (outcome.probeChanged)
        o.insert(QStringLiteral("other_serial"), outcome.otherSerial);
    o.insert(QStringLiteral("records_stored"), outcome.recordsStored);
    o.insert(QStringLiteral("spectra_stored"), outcome.spectraStored);
    o.insert(QStringLiteral("records_time_invalid"), outcome.recordsTimeInvalid);
    o.insert(QStringLiteral("spectra_time_invalid"), outcome.spectraTimeInvalid);
    if (QFileInfo(ctx.state.ProbeDatabasePath).isFile())
        o.insert(QStringLiteral("database"), ctx.state.ProbeDatabasePath);
    o.insert(QStringLiteral("records_archived"), outcome.recordsArchived);
    o.insert(QStringLiteral("spectra_archived"), outcome.spectraArchived);
    if (outcome.archiveFailed)
        o.insert(QStringLiteral("archive_error"), outcome.archiveFailure.Text());
    o.insert(QStringLiteral("archive_records"), archive::CountsJson(outcome.archivedRecords));
    o.insert(QStringLiteral("archive_spectra"), archive::CountsJson(outcome.archivedSpectra));
    o.insert(QStringLiteral("clock"), archive::ClockJson(outcome.probeClock, outcome.pcOffsetSeconds));
    if (!problem.isEmpty())
        o.insert(QStringLiteral("problem"), problem);
    return o;
}

// Text counterpart of DownloadJson. Unlike it, the archive counts are left out when archiving
// failed, and no archive error or problem is printed here.
void PrintDownloadText(const CliContext& ctx, const DownloadOutcome& outcome)
{
    PrintLine(QStringLiteral("records stored: %1").arg(outcome.recordsStored));
    PrintLine(QStringLiteral("spectra stored: %1").arg(outcome.spectraStored));
    if (outcome.recordsTimeInvalid > 0 || outcome.spectraTimeInvalid > 0)
        PrintLine(QStringLiteral("stored with an invalid time: %1 records, %2 spectra")
                      .arg(outcome.recordsTimeInvalid)
                      .arg(outcome.spectraTimeInvalid));
    if (QFileInfo(ctx.state.ProbeDatabasePath).isFile())
        PrintLine(QStringLiteral("database: %1").arg(ctx.state.ProbeDatabasePath));
    if (!outcome.archiveFailed) {
        PrintLine(archive::DescribeCounts(QStringLiteral("archived records"), outcome.archivedRecords));
        PrintLine(archive::DescribeCounts(QStringLiteral("archived spectra"), outcome.archivedSpectra));
    }
    PrintLine(archive::DescribeClock(outcome.probeClock, outcome.pcOffsetSeconds));
}

// A download that did not read everything fails as ever; one that did,
// but whose archive was not written, fails with its own status.
int PrintDownloadResult(const CliContext& ctx, const DownloadOutcome& outcome, bool json)
{
    // A probe that never answered fails before anything is printed, so no empty counts are shown.
    if (!outcome.probeAnswered)
        return Fail(LocalText(66, ctx.state.LanguageIndex).trimmed());
    const QString problem = IncompleteDownload(ctx, outcome);
    // The result is printed even for an incomplete download, so what was stored is still reported.
    // The exit code is kFailed when the download is incomplete, kArchiveFailed when it is complete
    // but the archive failed, and otherwise kOk.
    if (json)
        PrintLine(QString::fromUtf8(QJsonDocument(DownloadJson(ctx, outcome, problem)).toJson(QJsonDocument::Compact)));
    else
        PrintDownloadText(ctx, outcome);
    // The download has shown why the archive was not written.
    if (!problem.isEmpty())
        return Fail(problem);
    return outcome.archiveFailed ? kArchiveFailed : kOk;
}

}  // namespace

int RunDownload(CliContext& ctx, const QCommandLineParser& args)
{
    const bool yes = args.isSet(QStringLiteral("yes"));
    // Without --yes, the phase questions need a terminal on standard input, so the command stops
    // before the directory or the probe is touched.
    if (!yes && !StdinIsTerminal())
        return Fail(QStringLiteral("download asks before each phase: answer on a terminal or give --yes"));
    const DataDirectory data = MakeDataDirectory(ctx);
    // The data directory is checked before ConnectProbe, and the || stops at the first failure.
    if (!PrepareDataDirectory(data) || !ConnectProbe(ctx))
        return kFailed;
    const bool spectraOnly = args.isSet(QStringLiteral("spectra-only"));
    // --spectra-only turns records off and --records-only turns spectra off; giving both turns off
    // both phases. yes answers every phase question that is left.
    ctx.frontend.setPhaseChoice(!spectraOnly, !args.isSet(QStringLiteral("records-only")), yes);
    // Reading of records starts from an empty database: the probe's memory,
    // nothing else. Spectra read alone replace the stored spectra only.
    if (spectraOnly) {
        // Passes on ClearStoredSpectra's own code: kArchiveFailed when archiving failed, kFailed
        // when deleting failed.
        if (const int cleared = ClearStoredSpectra(ctx, data); cleared != kOk)
            return cleared;
    } else if (!PrepareReadingOfRecords(ctx.state, ctx.frontend, data)) {
        return kArchiveFailed;
    }
    // Ctrl-C, a closed terminal or a stop request end the download after the
    // current item or block, with what was read kept in the working copy and the archive.
    const StopRequests stop;
    // The front end polls this flag through takeCancelRequest. It is set back to nullptr after the
    // download, so the front end keeps no pointer once stop is gone.
    ctx.frontend.setCancelFlag(StopRequests::Flag());
    ProbeStore store(ctx.state, ctx.frontend, data);
    Downloader downloader(ctx.link, store, {});
    const DownloadOutcome outcome = downloader.DownloadProbeMemory();
    ctx.frontend.setCancelFlag(nullptr);
    return PrintDownloadResult(ctx, outcome, args.isSet(QStringLiteral("json")));
}

int RunHistory(CliContext& ctx, const QCommandLineParser& args)
{
    const DataDirectory data = MakeDataDirectory(ctx);
    if (!ChooseProbeForViews(ctx, args, data))
        return kFailed;
    SetRange(ctx.state, args);
    RecordHistoryModel model;
    const HistoryResult result = ShowRecordHistory(ctx.state, ctx.frontend, data, model);
    const QString problem = HistoryProblem(result);
    if (!problem.isEmpty())
        return Fail(problem);
    const QList<QStringList> lines = HistoryAsText(model);
    // The first line of the history text is always printed; the rows after it only when rowsShown
    // is above zero.
    for (qsizetype i = 0; i < lines.size() && (i == 0 || result.rowsShown > 0); ++i)
        PrintLine(lines.at(i).join(QLatin1Char('\t')));
    return kOk;
}

int RunExport(CliContext& ctx, const QCommandLineParser& args, const QStringList& positional)
{
    // value(1) gives an empty string when no kind is given, which fails both comparisons and leads
    // to kUsage after the usage line.
    const QString what = positional.value(1);
    if (what != QLatin1String("records") && what != QLatin1String("spectra")) {
        Fail(QStringLiteral("usage: export records|spectra [FILE]"));
        return kUsage;
    }
    const DataDirectory data = MakeDataDirectory(ctx);
    if (!PrepareDataDirectory(data) || !ChooseProbeForViews(ctx, args, data))
        return kFailed;
    const bool force = args.isSet(QStringLiteral("force"));
    ExportOutcome outcome;
    if (what == QLatin1String("records")) {
        SetRange(ctx.state, args);
        RecordHistoryModel model;
        // The history limit is checked before anything is written, so an export is never built
        // from a cut-off list.
        const QString problem = HistoryProblem(ShowRecordHistory(ctx.state, ctx.frontend, data, model));
        if (!problem.isEmpty())
            return Fail(problem);
        // A FILE argument replaces the proposed path; value(2, default) uses the proposal when
        // there is no third argument.
        const QString path = positional.value(2, ProposedRecordExportPath(ctx.state, data));
        outcome = ExportRecords(ctx.state, ctx.frontend, model, path, force);
    } else {
        SpectrumListModel list;
        const SpectrumListResult result = LoadSpectrumList(ctx.state, ctx.frontend, data, list);
        if (!result.errorText.isEmpty())
            return Fail(result.errorText);
        const QString path = positional.value(2, ProposedSpectrumExportPath(ctx.state, data));
        outcome = ExportSpectra(ctx.state, ctx.frontend, list, path, force);
    }
    // Written prints the path, and Declined means the file existed and --force was not given. Any
    // other status prints the trimmed message, or a fixed text when there is none.
    if (outcome.status == ExportStatus::Written) {
        PrintLine(outcome.path);
        return kOk;
    }
    if (outcome.status == ExportStatus::Declined)
        return Fail(QStringLiteral("%1 exists; give --force to replace it").arg(outcome.path));
    return Fail(outcome.message.isEmpty() ? QStringLiteral("nothing was written") : outcome.message.trimmed());
}

int RunDelete(CliContext& ctx, const QCommandLineParser& args, const QStringList& positional)
{
    const QString what = positional.value(1);
    if (what != QLatin1String("records") && what != QLatin1String("spectra")) {
        Fail(QStringLiteral("usage: delete records|spectra [--yes] [--discard-unarchived]"));
        return kUsage;
    }
    const DataDirectory data = MakeDataDirectory(ctx);
    // Unlike download and export, deleting connects without preparing the data directory; the
    // directory is only handed to DeleteProbeData.
    if (!ConnectProbe(ctx))
        return kFailed;
    const int question = what == QLatin1String("records") ? 26 : 27;
    // answerOnly limits askYesNo to this one localised question (text 26 for records, 27 for
    // spectra), so any other yes/no question during the deletion is answered no. The limit is
    // cleared right after.
    ctx.frontend.answerOnly(LocalText(question, ctx.state.LanguageIndex));
    // With --discard-unarchived, confirmLoss returns true without printing or asking.
    ctx.frontend.setConfirmLoss(args.isSet(QStringLiteral("discard-unarchived")));
    const DeleteOutcome outcome =
        DeleteProbeData(ctx.link, &data, [&ctx](const QString& question) { return ctx.frontend.confirmLoss(question); });
    ctx.frontend.answerOnly({});
    // The checks follow the outcome's order: probe change, then unarchived items kept, then a
    // missing yes, then the probe's reply to the last command.
    if (outcome.probeChanged)
        return kFailed;  // another probe answered: it said so, naming both
    if (outcome.keptUnarchived)
        return Fail(QStringLiteral("nothing deleted: the archive lacks items the probe holds; download them first "
                                   "(download), or give --discard-unarchived to delete them all the same"));
    if (!ctx.frontend.lastAnswer())
        return Fail(QStringLiteral("nothing deleted: deleting needs a yes on the terminal or --yes"));
    if (!ctx.link.LastReply().Ok())
        return Fail(QStringLiteral("the probe did not confirm the deletion"));
    // The counts come from the state as DeleteProbeData left it.
    PrintLine(QStringLiteral("records: %1").arg(ctx.state.RecordCount));
    PrintLine(QStringLiteral("spectra: %1").arg(ctx.state.SpectrumCount));
    return kOk;
}

}  // namespace kestrel::cli
