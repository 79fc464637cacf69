#include "acquisition/panel_actions.h"

#include "acquisition/download_texts.h"
#include "archive/archive.h"
#include "archive/archive_import.h"
#include "protocol/probe_link.h"
#include "shell/data_directory.h"
#include "store/database_path.h"
#include "store/probe_database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>
#include "shell/application_state.h"
#include "shell/frontend.h"
#include "shell/string_table.h"
#include "shell/text_helpers.h"

#include <utility>

namespace kestrel {

namespace {

const QString kTitle = QStringLiteral("kestrelGAUGE");

QString SerialOf(const ApplicationState& state)
{
    return QString::fromLatin1(TrimTrailingNuls(state.ProbeSerial));
}

// The memory to be deleted is that of the probe the user was asked about:
// its serial is read again just before the deletion is sent. A probe that
// does not answer gets no deletion either. (A program that never read a
// serial has none to compare.)
enum class ProbeCheck { Same, Silent, Other };

ProbeCheck CheckProbe(ProbeLink& link, const QString& serial)
{
    const ApplicationState& s = link.state();
    if (serial.isEmpty())
        return ProbeCheck::Same;
    if (!link.ProbeCommand(QStringLiteral("V")).Ok())
        return ProbeCheck::Silent;
    if (SerialOf(s) == serial)
        return ProbeCheck::Same;
    link.frontend().showMessage(
        DownloadMessage(DownloadText::ProbeChangedNoDeletion, s.LanguageIndex).arg(serial, SerialOf(s)),
        MessageIcon::Critical, kTitle);
    return ProbeCheck::Other;
}

void RefreshCountsIfOk(ProbeLink& link)
{
    if (!link.LastReply().Ok())
        return;
    link.ProbeCommand(QStringLiteral("D"));
    ShowProbeCounts(link);
}

struct UnarchivedItems {
    qint64 records = 0, spectra = 0;
};

// The items of the probe's working copy that the archive lacks: the probe
// and that copy are then their only place. An archive that cannot be read
// holds none of them.
UnarchivedItems CountUnarchived(const ApplicationState& state, const DataDirectory& data)
{
    UnarchivedItems items;
    const QString workingCopy = CurrentProbeDatabasePath(state, data);
    if (!QFile::exists(workingCopy))
        return items;
    archive::Archive archive;
    const QString archivePath = archive::ArchivePath(data);
    if (QFile::exists(archivePath) && archive.Open(archivePath)
        && archive.CountLacking(workingCopy, &items.records, &items.spectra))
        return items;
    QString unreadable;
    archive::ReadWorkingCopy(
        workingCopy, [&](const ProbeRecord&) { return ++items.records > 0; },
        [&](const ProbeSpectrum&) { return ++items.spectra > 0; }, &unreadable);
    return items;
}

QString UnarchivedQuestion(bool records, qint64 count, int language)
{
    static const char* const kRecords[] = {
        "Archiv nemá %1 záznamů, které jsou v sondě a v pracovní kopii. Po smazání zůstanou jen v pracovní "
        "kopii, kterou další stažení smaže. Přesto je ze sondy smazat?",
        "The archive lacks %1 records that the probe and the working copy hold. Once deleted from the probe they "
        "exist only in the working copy, which the next download deletes. Delete them from the probe all the same?",
        "Dem Archiv fehlen %1 Datensätze, die die Sonde und die Arbeitskopie enthalten. Nach dem Löschen gibt es sie "
        "nur noch in der Arbeitskopie, die der nächste Download löscht. Trotzdem aus der Sonde löschen?",
        "All'archivio mancano %1 registrazioni presenti nella sonda e nella copia di lavoro. Dopo la cancellazione "
        "restano solo nella copia di lavoro, che il prossimo scaricamento elimina. Eliminarle comunque dalla sonda?"};
    static const char* const kSpectra[] = {
        "Archiv nemá %1 spekter, která jsou v sondě a v pracovní kopii. Po smazání zůstanou jen v pracovní "
        "kopii, kterou další stažení smaže. Přesto je ze sondy smazat?",
        "The archive lacks %1 spectra that the probe and the working copy hold. Once deleted from the probe they "
        "exist only in the working copy, which the next download deletes. Delete them from the probe all the same?",
        "Dem Archiv fehlen %1 Spektren, die die Sonde und die Arbeitskopie enthalten. Nach dem Löschen gibt es sie "
        "nur noch in der Arbeitskopie, die der nächste Download löscht. Trotzdem aus der Sonde löschen?",
        "All'archivio mancano %1 spettri presenti nella sonda e nella copia di lavoro. Dopo la cancellazione "
        "restano solo nella copia di lavoro, che il prossimo scaricamento elimina. Eliminarli comunque dalla sonda?"};
    const int column = language >= 0 && language < 4 ? language : 1;
    return QString::fromUtf8((records ? kRecords : kSpectra)[column]).arg(count);
}

}  // namespace

bool ArchiveWorkingCopy(const ApplicationState& state, Frontend& frontend, const DataDirectory& data,
                        const QString& path)
{
    if (!QFileInfo(path).isFile())
        return true;
    archive::Archive archive;
    if (archive.Open(archive::ArchivePath(data)) && archive.ImportWorkingCopy(path, nullptr, nullptr))
        return true;
    frontend.showMessage(DownloadMessage(DownloadText::WorkingCopyNotArchived, state.LanguageIndex)
                             .arg(QDir::toNativeSeparators(path), archive.LastFailure().Text()),
                         MessageIcon::Critical, kTitle);
    return false;
}

bool PrepareReadingOfRecords(ApplicationState& state, Frontend& frontend, const DataDirectory& data)
{
    state.LinkBusy = true;
    state.ProbeDatabasePath = CurrentProbeDatabasePath(state, data);
    if (!QFile::exists(state.ProbeDatabasePath))
        return true;
    if (!ArchiveWorkingCopy(state, frontend, data, state.ProbeDatabasePath)) {
        state.LinkBusy = false;
        return false;
    }
    DeleteCurrentProbeDatabase(state, data);
    state.LoggedIn = false;
    frontend.dataViewsCleared();
    return true;
}

void ShowProbeCounts(ProbeLink& link)
{
    const ApplicationState& s = link.state();
    Frontend& fe = link.frontend();
    fe.showProbeField(ProbeField::RecordCountCaption, LocalText(68, s.LanguageIndex));
    fe.showProbeField(ProbeField::RecordCount, QString::number(s.RecordCount));
    fe.showProbeField(ProbeField::SpectrumCountCaption, LocalText(69, s.LanguageIndex));
    fe.showProbeField(ProbeField::SpectrumCount, QString::number(s.SpectrumCount));
}

DeleteOutcome DeleteProbeData(ProbeLink& link, const DataDirectory* data,
                              const std::function<bool(const QString&)>& confirmLoss)
{
    ApplicationState& s = link.state();
    Frontend& fe = link.frontend();
    DeleteOutcome outcome;
    if (s.SelectedProbe <= 0) {
        fe.showMessage(LocalText(29, s.LanguageIndex), MessageIcon::Information, kTitle);
        return outcome;
    }
    std::optional<UnarchivedItems> unarchived;
    const auto confirmed = [&](bool records) {
        if (!data)
            return true;
        if (!unarchived)
            unarchived = CountUnarchived(s, *data);
        const qint64 count = records ? unarchived->records : unarchived->spectra;
        const QString question = UnarchivedQuestion(records, count, s.LanguageIndex);
        if (count == 0 || (confirmLoss ? confirmLoss(question) : fe.askYesNo(question, kTitle)))
            return true;
        outcome.keptUnarchived = true;
        return false;
    };
    const QString serial = SerialOf(s);
    for (const bool records : {true, false}) {
        if (fe.askYesNo(LocalText(records ? 26 : 27, s.LanguageIndex), kTitle) && confirmed(records)) {
            const ProbeCheck check = CheckProbe(link, serial);
            if (check != ProbeCheck::Same) {
                outcome.probeChanged = check == ProbeCheck::Other;
                return outcome;  // nothing more is asked or sent
            }
            link.ProbeCommand(records ? QStringLiteral("NZ") : QStringLiteral("NS"));
            (records ? outcome.recordsSent : outcome.spectraSent) = true;
        }
        RefreshCountsIfOk(link);
    }
    return outcome;
}

}  // namespace kestrel
