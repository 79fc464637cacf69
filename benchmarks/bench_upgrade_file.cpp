// Time from choosing a full-size HEX file (a 33,000-byte image, some 2,000
// lines) to the question "Do you want to run Upgrade?": the file read and
// checked, every line listed in the settings tab's List2. The desktop program
// runs on the offscreen platform unless a display is asked for with
// QT_QPA_PLATFORM; the question is answered No, so nothing is sent.
#include "desktop/desktop_program.h"
#include "desktop/main_window.h"
#include "upgrade/hex_lines.h"
#include "widgets/user_dialogs.h"

#include "bench_rows.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QTabWidget>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace kestrel;
using namespace kestrel::bench;

namespace {

constexpr int kRuns = 5;

// The file is chosen the moment the dialog opens; the clock stops when the
// question comes.
class TimedDialogs : public UserDialogs {
public:
    void Inform(QWidget*, const QString& text, QMessageBox::Icon, const QString&) override
    {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
    }
    bool AskYesNo(QWidget*, const QString&, const QString&) override
    {
        askedAfterMs = clock.nsecsElapsed() / 1e6;
        return false;
    }
    int RunModal(QDialog&) override { return 0; }
    QString SaveFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QString OpenFileName(QWidget*, const QString&, const QString&, const QString&) override
    {
        askedAfterMs = -1;
        clock.start();
        return path;
    }
    QString AskText(QWidget*, const QString&, const QString&, const QString&, bool* cancelled) override
    {
        if (cancelled)
            *cancelled = true;
        return {};
    }

    QString path;
    QElapsedTimer clock;
    double askedAfterMs = -1;
};

// The settings tab and the upgrade run on the link's thread: the windows'
// events run until it is idle again.
void WaitForTheLink(DesktopProgram& program)
{
    while (!program.Engine().Idle())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
}

bool WriteHexFile(const QString& path, const QStringList& lines)
{
    QFile hex(path);
    if (!hex.open(QIODevice::WriteOnly))
        return false;
    hex.write((lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1());
    return hex.error() == QFileDevice::NoError;
}

}  // namespace

int main(int argc, char** argv)
{
    OffscreenUnlessAsked();
    QApplication app(argc, argv);
    QTemporaryDir temp;
    const QStringList lines = test::HexFile(0, 0x80E0);
    TimedDialogs dialogs;
    dialogs.path = temp.filePath(QStringLiteral("full.hex"));
    if (!temp.isValid() || !WriteHexFile(dialogs.path, lines)) {
        std::fprintf(stderr, "no HEX file\n");
        return 1;
    }
    ProgramOptions options;
    options.dataDirectory = temp.filePath(QStringLiteral("data"));
    options.settingsFile = temp.filePath(QStringLiteral("settings.ini"));
    options.systemPorts = false;
    DesktopProgram program(options, dialogs);
    program.Start();
    program.Cycle().StopTimer();
    program.State().CanUpgrade = 1;
    program.Form5().Tabs()->setCurrentIndex(3);
    WaitForTheLink(program);
    QApplication::processEvents();
    auto* upgrade = program.Form5().findChild<QAbstractButton*>(QStringLiteral("jcbutton4(4)"));
    auto* listed = program.Form5().findChild<QListWidget*>(QStringLiteral("List2"));

    std::vector<double> times;
    for (int run = 0; run < kRuns; ++run) {
        upgrade->click();
        WaitForTheLink(program);
        if (dialogs.askedAfterMs < 0 || listed->count() != lines.size()) {
            std::fprintf(stderr, "no question, or %d of %lld lines listed\n", listed->count(),
                         static_cast<long long>(lines.size()));
            PrintRow("HEX file chosen to the upgrade question, 33,000-byte image", Failed(), "< 500 ms");
            return 1;
        }
        times.push_back(dialogs.askedAfterMs);
    }
    PrintRow(Format("HEX file chosen to the upgrade question, 33,000-byte image, %lld lines (median of %d)",
                    static_cast<long long>(lines.size()), kRuns),
             Format("%.1f ms", Median(times)), "< 500 ms");
    return 0;
}
