#include "acquisition/panel_actions.h"

#include "acquisition/download_texts.h"
#include "archive/archive.h"
#include "protocol/probe_link.h"
#include "shell/data_directory.h"
#include "store/database_path.h"
#include "store/probe_database.h"

#include <QDir>
#include <QFile>
#include "shell/application_state.h"
#include "shell/frontend.h"
#include "shell/string_table.h"

namespace kestrel {

namespace {

const QString kTitle = QStringLiteral("kestrelGAUGE");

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
    if (!QFile::exists(path))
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

void DeleteProbeData(ProbeLink& link)
{
    ApplicationState& s = link.state();
    Frontend& fe = link.frontend();
    if (s.SelectedProbe <= 0) {
        fe.showMessage(LocalText(29, s.LanguageIndex), MessageIcon::Information, kTitle);
        return;
    }
    if (fe.askYesNo(LocalText(26, s.LanguageIndex), kTitle))
        link.ProbeCommand(QStringLiteral("NZ"));
    RefreshCountsIfOk(link);
    if (fe.askYesNo(LocalText(27, s.LanguageIndex), kTitle))
        link.ProbeCommand(QStringLiteral("NS"));
    RefreshCountsIfOk(link);
}

}  // namespace kestrel
