#include "screenshots.h"

#include "acquisition/ui/console_window.h"
#include "shell/string_table.h"
#include "shell/ui/desktop_program.h"
#include "shell/ui/exit_window.h"
#include "shell/ui/login_window.h"
#include "shell/ui/main_window.h"

#include <QApplication>
#include <QDir>
#include <QTabWidget>
#include <QTimer>

#include <cstdio>

namespace kestrel::gui {

namespace {

const char* const kTabNames[] = {"main-data", "main-chart", "main-spectra", "main-settings"};

void LetWindowsSettle()
{
    QApplication::processEvents();
    QApplication::processEvents();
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
    const bool ok = TakeMainWindow() & TakeSplash() & TakeLogin() & TakeConsole() & TakeExitWindow();
    emit finished(ok);
}

bool Screenshots::Save(QWidget* window, const QString& name)
{
    LetWindowsSettle();
    const QString path = QDir(directory_).filePath(name + QStringLiteral(".png"));
    const bool saved = window->grab().save(path, "PNG");
    std::fprintf(stderr, "%s %s\n", saved ? "saved" : "could not save", path.toLocal8Bit().constData());
    return saved;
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
    window.Tabs()->setCurrentIndex(0);
    return ok;
}

bool Screenshots::TakeSplash()
{
    SplashWindow* splash = program_.Splash().Show(program_.State().LanguageIndex);
    splash->SetMessage(LocalText(1, program_.State().LanguageIndex));
    const bool ok = Save(splash, QStringLiteral("splash"));
    program_.Splash().Close();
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

}  // namespace kestrel::gui
