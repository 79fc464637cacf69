#include "desktop/panel_buttons.h"

#include "archive/archive_summary.h"
#include "config/pc_clock.h"

#include "acquisition/download.h"
#include "acquisition/panel_actions.h"
#include "acquisition/unarchived_records.h"
#include "export/ui/export_dialogs.h"
#include "desktop/desktop_program.h"
#include "desktop/main_window.h"
#include "protocol/link_engine.h"
#include "protocol/probe_link.h"
#include "widgets/named_widgets.h"
#include "widgets/user_dialogs.h"
#include "store/probe_store.h"
#include "views/ui/data_views.h"

#include <QList>
#include <QPointer>

namespace kestrel {

namespace {

// The four probe buttons that were enabled, now disabled.
QList<QWidget*> DisableProbeButtons(MainWindow& form5)
{
    QList<QWidget*> disabled;
    for (int i = 1; i <= 4; ++i) {
        QWidget* button = Control(&form5, Indexed("jcbutton1", i));
        if (button && button->isEnabled()) {
            disabled.append(button);
            button->setEnabled(false);
        }
    }
    return disabled;
}

void EnableAgain(const QList<QPointer<QWidget>>& buttons)
{
    for (QWidget* button : buttons) {
        if (button)
            button->setEnabled(true);
    }
}

QList<QPointer<QWidget>> Guarded(const QList<QWidget*>& buttons)
{
    return {buttons.begin(), buttons.end()};
}

// The live cycle is off and the probe buttons are disabled for the life of
// the guard; both come back as they were.
class ProbeActionGuard {
public:
    explicit ProbeActionGuard(DesktopProgram& program)
        : program_(program), disabled_(Guarded(DisableProbeButtons(program.Form5())))
    {
        program_.Cycle().StopTimer();
    }
    ~ProbeActionGuard()
    {
        EnableAgain(disabled_);
        if (!program_.Exiting())
            program_.Cycle().StartTimer();
    }
    ProbeActionGuard(const ProbeActionGuard&) = delete;
    ProbeActionGuard& operator=(const ProbeActionGuard&) = delete;

private:
    DesktopProgram& program_;
    QList<QPointer<QWidget>> disabled_;
};

}  // namespace

PanelButtons::PanelButtons(DesktopProgram& program) : QObject(nullptr), program_(program) {}

void PanelButtons::Press(int index)
{
    switch (index) {
    case 0: program_.ShowExitWindow(false); break;
    // Reading and deleting talk to the probe: a click that lands while a
    // live tick waits for its reply runs once that exchange has ended.
    case 1: OnLinkWithButtonsOff(LinkRequest::Download, [this] { ReadProbeMemory(); }); break;
    case 2: OnLinkWithButtonsOff(LinkRequest::UserAction, [this] { DeleteProbeMemory(); }); break;
    case 3: ExportRecordFile(); break;
    case 4: ExportSpectrumFile(); break;
    // 5, "Show data", is handled by the data page itself.
    default: break;
    }
}

// From the click to the end of the work the live cycle stands and the probe
// buttons are off, so that no second action is asked for meanwhile.
void PanelButtons::OnLinkWithButtonsOff(LinkRequest kind, std::function<void()> work)
{
    program_.Cycle().StopTimer();
    const QList<QPointer<QWidget>> disabled = Guarded(DisableProbeButtons(program_.Form5()));
    RunUserAction(
        program_.Link(), std::move(work),
        [this, disabled] {
            EnableAgain(disabled);
            if (!program_.Exiting())
                program_.Cycle().StartTimer();
        },
        kind);
}

// Where the link runs.
void PanelButtons::ReadProbeMemory()
{
    ProbeLink& link = program_.Link();
    if (!PrepareReadingOfRecords(program_.State(), link.frontend(), program_.Data()))
        return;  // the working copy could not be archived: it stays, and nothing is read
    ProbeStore store(program_.State(), link.frontend(), program_.Data());
    Downloader downloader(link, store, [this] { OnWindowsThread([this] { program_.Views().ShowData(); }); });
    const DownloadOutcome outcome = downloader.DownloadProbeMemory();
    ReportArchiveAccount(outcome);
}

void PanelButtons::OnWindowsThread(const std::function<void()>& call)
{
    if (LinkEngine* engine = program_.Link().Engine())
        engine->OnOwnerThread(call);
    else
        call();
}

// What the archive made of a download is said when it is more than new and
// known items: conflicting times, invalid times, values no sensor reports,
// a probe clock at another offset than the PC's (with the offer to set it).
void PanelButtons::ReportArchiveAccount(const DownloadOutcome& outcome)
{
    const archive::AddCounts& r = outcome.archivedRecords;
    const archive::AddCounts& s = outcome.archivedSpectra;
    const bool noteworthy = r.conflicting + r.invalidTime + r.flaggedValues + s.conflicting + s.invalidTime > 0;
    Frontend& fe = program_.Link().frontend();
    const QString title = QStringLiteral("kestrelGAUGE");
    if (!outcome.archiveFailed)
        fe.setLinkStatus(archive::DescribeCounts(QStringLiteral("Archived records"), r) + QStringLiteral("; ")
                         + archive::DescribeCounts(QStringLiteral("spectra"), s));
    if (noteworthy)
        fe.showMessage(archive::DescribeCounts(QStringLiteral("Archived records"), r) + QStringLiteral("\n\n")
                           + archive::DescribeCounts(QStringLiteral("Archived spectra"), s),
                       MessageIcon::Information, title);
    if (!archive::ClockDiffersFromPc(outcome.probeClock, outcome.pcOffsetSeconds) || !outcome.completed())
        return;
    const QString question = archive::DescribeClock(outcome.probeClock, outcome.pcOffsetSeconds)
                             + QStringLiteral(".\n\nSet the probe clock from the PC now?");
    if (!fe.askYesNo(question, title))
        return;
    ApplicationState& state = program_.State();
    state.RealTimeText = PcClockText(SystemPcClock().Now());
    if (!program_.Link().ProbeCommand(QStringLiteral("t")).Ok())
        fe.showMessage(QStringLiteral("The probe did not accept the clock."), MessageIcon::Warning, title);
}

void PanelButtons::OfferDownloadBeforeClockSet()
{
    static const char* const kQuestion[] = {
        "Sonda má záznamy, které archiv ještě nemá. Po nastavení hodin sondy by byly přečteny s novým časovým "
        "posunem. Stáhnout je nejprve?",
        "The probe holds records the archive does not have yet. Once the probe clock is set they would be read with "
        "the new clock's offset. Download them first?",
        "Die Sonde enthält Datensätze, die das Archiv noch nicht hat. Nach dem Stellen der Sondenuhr würden sie mit "
        "dem neuen Zeitversatz gelesen. Zuerst herunterladen?",
        "La sonda contiene registrazioni che l'archivio non ha ancora. Dopo l'impostazione dell'orologio della sonda "
        "verrebbero lette con il nuovo scostamento orario. Scaricarle prima?"};
    const ApplicationState& state = program_.State();
    if (ProbeHoldsUnarchivedRecords(program_.Link(), program_.Data()) != UnarchivedRecords::Some)
        return;
    const int language = state.LanguageIndex >= 0 && state.LanguageIndex < 4 ? state.LanguageIndex : 1;
    if (!program_.Link().frontend().askYesNo(QString::fromUtf8(kQuestion[language]), QStringLiteral("kestrelGAUGE")))
        return;
    QList<QPointer<QWidget>> disabled;
    OnWindowsThread([&] { disabled = Guarded(DisableProbeButtons(program_.Form5())); });
    ReadProbeMemory();
    OnWindowsThread([&] { EnableAgain(disabled); });
}

void PanelButtons::DeleteProbeMemory()
{
    DeleteProbeData(program_.Link(), &program_.Data());
}

// The exports write what the history and the spectrum list hold now.
void PanelButtons::ExportRecordFile()
{
    ProbeActionGuard guard(program_);
    ExportDialogs(program_.State(), program_.Frontend(), program_.Data(), program_.Dialogs())
        .ExportRecords(program_.History(), &program_.Form5());
}

void PanelButtons::ExportSpectrumFile()
{
    ProbeActionGuard guard(program_);
    ExportDialogs(program_.State(), program_.Frontend(), program_.Data(), program_.Dialogs())
        .ExportSpectra(program_.Spectra(), &program_.Form5());
}

}  // namespace kestrel
