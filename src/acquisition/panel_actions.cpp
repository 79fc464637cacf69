#include "acquisition/panel_actions.h"

#include "acquisition/download_texts.h"
#include "archive/archive.h"
#include "protocol/probe_link.h"
#include "shell/data_directory.h"
#include "store/database_path.h"
#include "store/probe_database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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
    link.ProbeCommand(QStringLiteral("V"));
    if (s.CommandOk != 1)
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
    if (link.state().CommandOk != 1)
        return;
    link.ProbeCommand(QStringLiteral("D"));
    ShowProbeCounts(link);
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
                             .arg(QDir::toNativeSeparators(path), archive.ErrorText()),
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

bool DeleteProbeData(ProbeLink& link)
{
    ApplicationState& s = link.state();
    Frontend& fe = link.frontend();
    if (s.SelectedProbe <= 0) {
        fe.showMessage(LocalText(29, s.LanguageIndex), MessageIcon::Information, kTitle);
        return true;
    }
    const QString serial = SerialOf(s);
    for (const auto& [question, code] : {std::pair{26, "NZ"}, std::pair{27, "NS"}}) {
        if (fe.askYesNo(LocalText(question, s.LanguageIndex), kTitle)) {
            const ProbeCheck check = CheckProbe(link, serial);
            if (check != ProbeCheck::Same)
                return check == ProbeCheck::Silent;  // nothing more is asked or sent
            link.ProbeCommand(QString::fromLatin1(code));
        }
        RefreshCountsIfOk(link);
    }
    return true;
}

}  // namespace kestrel
