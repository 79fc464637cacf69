#include "screenshots.h"

#include "acquisition/download.h"
#include "acquisition/live_cycle.h"
#include "acquisition/panel_actions.h"
#include "acquisition/ui/console_window.h"
#include "acquisition/ui/records_dialog.h"
#include "protocol/probe_link.h"
#include "shell/quiet_frontend.h"
#include "shell/string_table.h"
#include "desktop/desktop_program.h"
#include "shell/ui/exit_window.h"
#include "shell/ui/login_window.h"
#include "shell/ui/splash_window.h"
#include "desktop/main_window.h"
#include "store/probe_store.h"
#include "views/ui/chart_colours_window.h"
#include "views/ui/data_views.h"
#include "views/ui/spectra_page.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QPointer>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>

#include <cstdio>

namespace kestrel::gui {

namespace {

const char* const kTabNames[] = {"main-data", "main-chart", "main-spectra", "main-settings"};

// Answers every Records dialog with Read and keeps quiet otherwise, so the
// pictures can show a downloaded probe without anybody at the keyboard. The
// records question is kept for a picture of its dialog.
class ReadEverything : public QuietFrontend {
public:
    int askRecordsDialog(DownloadPhase phase, const QString& caption, const QString& firstTime,
                         const QString& lastTime) override
    {
        if (phase == DownloadPhase::Records)
            recordsQuestion_ = {caption, firstTime, lastTime};
        return RecordsDialog::Read;
    }

    Screenshots::RecordsQuestion recordsQuestion_;
};

// Charts lay out their axes and grid over several event rounds after their
// page is shown; a picture taken sooner catches half-placed grid lines.
void LetWindowsSettle()
{
    constexpr int kSettleMs = 300;
    QDeadlineTimer settled(kSettleMs);
    while (!settled.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// A window manager frames a window some time after it is mapped; a window
// without decorations never gets a frame. Whether there is a window manager
// at all is learnt from the first window: if it stays bare, none is waited for.
void WaitForFrame(QWidget* window)
{
    constexpr int kFrameDeadlineMs = 10000;
    static bool firstWindow = true;
    static bool windowManager = QGuiApplication::platformName() == QLatin1String("xcb");
    if (!windowManager || window->windowFlags().testFlag(Qt::FramelessWindowHint))
        return;
    QDeadlineTimer deadline(kFrameDeadlineMs);
    while (window->frameGeometry() == window->geometry() && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    if (firstWindow && window->frameGeometry() == window->geometry())
        windowManager = false;
    firstWindow = false;
}

// Under a window manager the picture shows the window as the user sees it,
// with its frame and caption: the screen's pixels where the frame lies.
// Without one (the offscreen platform) the window paints itself.
QPixmap Picture(QWidget* window)
{
    const QRect frame = window->frameGeometry();
    if (frame == window->geometry() || !window->screen())
        return window->grab();
    return window->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
}

}  // namespace

Screenshots::Screenshots(DesktopProgram& program, const QString& directory)
    : QObject(&program), program_(program), directory_(directory)
{
    connect(&program_, &DesktopProgram::goodTick, this, &Screenshots::TakeAll);
    QTimer::singleShot(kDeadlineMs, this, [this] {
        if (taken_)
            return;
        std::fprintf(stderr, "kestrelgauge: no probe answered; no screenshots taken\n");
        emit finished(false);
    });
}

void Screenshots::TakeAll()
{
    if (taken_)
        return;
    taken_ = true;
    QDir().mkpath(directory_);
    FillDataViews();
    const bool ok = TakeMainWindow() & TakeSplash() & TakeLogin() & TakeConsole() & TakeExitWindow() &
                    TakeRecordsDialog() & TakeChartColours();
    emit finished(ok);
}

bool Screenshots::Save(QWidget* window, const QString& name)
{
    const QPointer<QWidget> shown(window);
    window->raise();
    window->activateWindow();
    WaitForFrame(window);
    LetWindowsSettle();
    const QString path = QDir(directory_).filePath(name + QStringLiteral(".png"));
    const bool saved = shown && Picture(window).save(path, "PNG");
    std::fprintf(stderr, "%s %s\n", saved ? "saved" : "could not save", path.toLocal8Bit().constData());
    return saved;
}

void Screenshots::FillDataViews()
{
    ApplicationState& state = program_.State();
    LiveCycle::Pause pause(program_.Cycle(), true);
    ReadEverything answers;
    PrepareReadingOfRecords(state, answers, program_.Data());
    // The port belongs to the link engine's thread: the download runs there,
    // with answers of its own, while the windows wait for it.
    QEventLoop downloaded;
    const bool posted = program_.Engine().Post<bool>(
        LinkRequest::Download,
        [&](ProbeLink& programLink) {
            ProbeLink link(state, answers, programLink.comm(), programLink.directory());
            ProbeStore store(state, answers, program_.Data());
            Downloader(link, store, {}).DownloadProbeMemory();
            return true;
        },
        [&](bool) { downloaded.quit(); });
    if (posted)
        downloaded.exec();
    recordsQuestion_ = answers.recordsQuestion_;
    program_.Views().ShowData();
    program_.Views().Spectra().TickAllSpectra();
    program_.Views().Spectra().ShowSelectedSpectra();
}

bool Screenshots::TakeMainWindow()
{
    MainWindow& window = program_.Form5();
    window.showNormal();
    bool ok = true;
    for (int tab = 0; tab < 4; ++tab) {
        window.Tabs()->setCurrentIndex(tab);
        ok &= Save(&window, QLatin1String(kTabNames[tab]));
    }
    ok &= TakeArchiveTab(window);
    window.Tabs()->setCurrentIndex(0);
    return ok;
}

// The archive tab with the download just made, at the window's size and at
// the smallest size the window allows.
bool Screenshots::TakeArchiveTab(MainWindow& window)
{
    window.Tabs()->setCurrentIndex(4);
    bool ok = Save(&window, QStringLiteral("main-archive"));
    const QSize normal = window.size();
    window.resize(window.minimumSize());
    ok &= Save(&window, QStringLiteral("main-archive-smallest"));
    window.resize(normal);
    // A size change reloads the history, which closes any progress window:
    // let it run now, not while the splash window is photographed.
    LetWindowsSettle();
    return ok;
}

bool Screenshots::TakeSplash()
{
    // A window of its own: the live cycle closes the program's splash window
    // at its first good tick, which may come while the picture is taken.
    SplashWindow splash(program_.State().LanguageIndex);
    splash.setAttribute(Qt::WA_DeleteOnClose, false);
    splash.SetMessage(LocalText(1, program_.State().LanguageIndex));
    splash.show();
    const bool ok = Save(&splash, QStringLiteral("splash"));
    splash.hide();
    return ok;
}

bool Screenshots::TakeLogin()
{
    LoginWindow login(program_.State().LanguageIndex, [](const QString&) { return 0; }, {});
    login.show();
    const bool ok = Save(&login, QStringLiteral("login"));
    login.hide();
    return ok;
}

bool Screenshots::TakeConsole()
{
    ConsoleWindow& console = program_.Form1();
    console.showNormal();
    const bool ok = Save(&console, QStringLiteral("console"));
    console.hide();
    return ok;
}

bool Screenshots::TakeExitWindow()
{
    ExitWindow exitWindow(program_.State().LanguageIndex);
    exitWindow.setAttribute(Qt::WA_DeleteOnClose, false);
    exitWindow.show();
    const bool ok = Save(&exitWindow, QStringLiteral("exit"));
    exitWindow.hide();
    return ok;
}

bool Screenshots::TakeRecordsDialog()
{
    RecordsDialog dialog(program_.State().LanguageIndex, recordsQuestion_.caption, recordsQuestion_.firstTime,
                         recordsQuestion_.lastTime);
    dialog.show();
    const bool ok = Save(&dialog, QStringLiteral("records-dialog"));
    dialog.hide();
    return ok;
}

bool Screenshots::TakeChartColours()
{
    program_.Views().OpenChartColours();
    ChartColoursWindow* window = program_.Views().ColoursWindow();
    const bool ok = window && Save(window, QStringLiteral("chart-colours"));
    if (window)
        window->close();
    return ok;
}

}  // namespace kestrel::gui
