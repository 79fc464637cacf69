// kestrelgauge: the desktop program.
#include "command_line.h"
#include "link/simulator_process.h"
#include "observation.h"
#include "screenshots.h"
#include "shell/frontend.h"
#include "desktop/desktop_program.h"
#include "widgets/icons.h"
#include "widgets/user_dialogs.h"
#include "single_instance.h"

#include <QApplication>

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

using namespace kestrel;

namespace {

// Called only when answer or error is set: an answer goes to stdout with status 0, and anything
// else is a usage problem on stderr with status 2.
int ShowAnswerOrProblem(const gui::CommandLine& line)
{
    if (!line.answer.isEmpty()) {
        std::fputs(line.answer.toLocal8Bit().constData(), stdout);
        return 0;
    }
    std::fprintf(stderr, "kestrelgauge: %s\nUsage: kestrelgauge [options]; kestrelgauge --help lists them.\n",
                 line.error.toLocal8Bit().constData());
    return 2;
}

void NameTheProgram()
{
    QCoreApplication::setOrganizationName(QStringLiteral("kestrelGAUGE"));
    QCoreApplication::setApplicationName(QStringLiteral("kestrelGAUGE"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KESTREL_VERSION));
}

// Options QApplication takes for itself, with whether each takes a value:
// they are no usage problem, and are left for it.
bool IsQtOption(const char* arg, bool* takesValue)
{
    static const char* const withValue[] = {"-platform", "-platformpluginpath", "-platformtheme", "-plugin", "-display",
                                            "-geometry", "-qwindowgeometry", "-qwindowtitle", "-qwindowicon",
                                            "-style", "-stylesheet", "-session", "-title", "-visual"};
    static const char* const alone[] = {"-reverse", "-widgetcount", "-nograb", "-dograb", "-sync"};
    // Qt takes "--platform" as it takes "-platform".
    const char* name = std::strncmp(arg, "--", 2) == 0 ? arg + 1 : arg;
    for (const char* option : withValue) {
        if (std::strcmp(name, option) == 0) {
            *takesValue = true;
            return true;
        }
    }
    for (const char* option : alone) {
        if (std::strcmp(name, option) == 0) {
            *takesValue = false;
            return true;
        }
    }
    return false;
}

// Index 0, the program name, is always kept because the parser treats the first entry as that
// name. A Qt option that takes a value also drops the next entry, so "prog -style fusion --port
// /dev/x" becomes "prog --port /dev/x". If such an option is last, the skip runs past argc and the
// loop ends.
QStringList WithoutQtOptions(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        bool takesValue = false;
        if (i > 0 && IsQtOption(argv[i], &takesValue)) {
            i += takesValue ? 1 : 0;
            continue;
        }
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    return arguments;
}

// The command line is read before any window system is opened: --help,
// --version and a usage problem are answered without a display (over ssh,
// in a package's checks), where opening a window would abort.
std::optional<int> AnswerWithoutWindows(int argc, char** argv)
{
    // This core application supplies applicationVersion for --version; it is destroyed on return,
    // before main builds the QApplication.
    QCoreApplication core(argc, argv);
    NameTheProgram();
    const gui::CommandLine line = gui::ParseCommandLine(WithoutQtOptions(argc, argv));
    if (!line.error.isEmpty() || !line.answer.isEmpty())
        return ShowAnswerOrProblem(line);
    return std::nullopt;
}

// The simulated probe's terminal goes first, before any --port path.
std::unique_ptr<SimulatorProcess> StartSimulator(const gui::CommandLine& line, ProgramOptions& options,
                                                 UserDialogs& dialogs)
{
    auto simulator = std::make_unique<SimulatorProcess>();
    // On failure the error is shown without a parent window and null is returned; main goes on
    // without a simulator and with the ports unchanged.
    if (!simulator->Start(line.simulatorPreset)) {
        dialogs.Inform(nullptr, simulator->ErrorText(), QMessageBox::Critical, QStringLiteral("kestrelGAUGE"));
        return nullptr;
    }
    // prepend puts the simulator's terminal ahead of every --port path, so it is tried first.
    options.ports.prepend(simulator->TerminalPath());
    return simulator;
}

}  // namespace

int main(int argc, char** argv)
{
    if (const std::optional<int> answered = AnswerWithoutWindows(argc, argv))
        return *answered;
    QApplication app(argc, argv);
    NameTheProgram();
    QApplication::setWindowIcon(PictureIcon(Picture::Logo));

    // The line is parsed again, this time from what QApplication left after taking its own
    // options, and this result is used from here on.
    gui::CommandLine line = gui::ParseCommandLine(QApplication::arguments());
    if (!line.error.isEmpty() || !line.answer.isEmpty())
        return ShowAnswerOrProblem(line);

    // Before anything touches the probe: one copy per user.
    gui::SingleInstance instance;
    switch (instance.Acquire()) {
    case gui::SingleInstance::Outcome::Acquired:
        break;
    case gui::SingleInstance::Outcome::HeldByAnotherCopy:
        gui::ReportAlreadyRunning();
        return 1;
    // Without a lock the user is told, but the program still runs.
    case gui::SingleInstance::Outcome::NoLockPossible:
        gui::ReportNoLock(instance.LockPath());
        break;
    }

    QtUserDialogs dialogs;
    std::unique_ptr<SimulatorProcess> simulator;
    // This edits line.program in place, so it must run before DesktopProgram is built from those
    // options.
    if (line.simulate)
        simulator = StartSimulator(line, line.program, dialogs);

    DesktopProgram program(line.program, dialogs);
    QObject::connect(&program, &DesktopProgram::exitConfirmed, &app, &QApplication::quit);
    if (!line.screenshotDirectory.isEmpty()) {
        // When finished(ok) is emitted, the event loop ends with status 0 on success and 1
        // otherwise, independent of the exit confirmation path.
        auto* screenshots = new gui::Screenshots(program, line.screenshotDirectory);
        QObject::connect(screenshots, &gui::Screenshots::finished, &app,
                         [](bool ok) { QApplication::exit(ok ? 0 : 1); });
    }
    gui::Observation::StartIfAsked(program);
    program.Start();
    // Returns 0 after the confirmed-exit quit, or the status set by the screenshot run.
    return app.exec();
}
