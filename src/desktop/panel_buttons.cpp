#include "desktop/panel_buttons.h"

#include "acquisition/download.h"
#include "acquisition/panel_actions.h"
#include "export/ui/export_dialogs.h"
#include "desktop/desktop_program.h"
#include "desktop/main_window.h"
#include "widgets/named_widgets.h"
#include "widgets/user_dialogs.h"
#include "store/probe_store.h"
#include "views/ui/data_views.h"

#include <QList>

namespace kestrel {

namespace {

// The live cycle is off and the probe buttons are disabled for the life of
// the guard; both come back as they were.
class ProbeActionGuard {
public:
    explicit ProbeActionGuard(DesktopProgram& program) : program_(program)
    {
        program_.Cycle().StopTimer();
        for (int i = 1; i <= 4; ++i) {
            QWidget* button = Control(&program_.Form5(), Indexed("jcbutton1", i));
            if (button && button->isEnabled()) {
                disabled_.append(button);
                button->setEnabled(false);
            }
        }
    }
    ~ProbeActionGuard()
    {
        for (QWidget* button : disabled_)
            button->setEnabled(true);
        if (!program_.Exiting())
            program_.Cycle().StartTimer();
    }
    ProbeActionGuard(const ProbeActionGuard&) = delete;
    ProbeActionGuard& operator=(const ProbeActionGuard&) = delete;

private:
    DesktopProgram& program_;
    QList<QWidget*> disabled_;
};

}  // namespace

PanelButtons::PanelButtons(DesktopProgram& program) : QObject(nullptr), program_(program) {}

void PanelButtons::Press(int index)
{
    switch (index) {
    case 0: program_.ShowExitWindow(false); break;
    // Reading and deleting talk to the probe: a click that lands while a
    // live tick waits for its reply runs once that exchange has ended.
    case 1: program_.Link().RunUserAction([this] { ReadProbeMemory(); }); break;
    case 2: program_.Link().RunUserAction([this] { DeleteProbeMemory(); }); break;
    case 3: ExportRecordFile(); break;
    case 4: ExportSpectrumFile(); break;
    // 5, "Show data", is handled by the data page itself.
    default: break;
    }
}

void PanelButtons::ReadProbeMemory()
{
    ProbeActionGuard guard(program_);
    if (!PrepareReadingOfRecords(program_.State(), program_.Frontend(), program_.Data()))
        return;  // the working copy could not be archived: it stays, and nothing is read
    ProbeStore store(program_.State(), program_.Frontend(), program_.Data());
    Downloader downloader(program_.Link(), store, [this] { program_.Views().ShowData(); });
    downloader.DownloadProbeMemory();
}

void PanelButtons::DeleteProbeMemory()
{
    ProbeActionGuard guard(program_);
    DeleteProbeData(program_.Link());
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
