#include "observation.h"

#include "desktop/desktop_program.h"
#include "acquisition/ui/console_window.h"
#include "desktop/main_window.h"

#include <QAbstractSeries>
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QTabBar>
#include <QTabWidget>
#include <QTextStream>

namespace kestrel::gui {

namespace {

constexpr int kIntervalMs = 200;

QString StateName(const QWidget* window)
{
    if (!window->isVisible())
        return QStringLiteral("hidden");
    if (window->isMinimized())
        return QStringLiteral("minimised");
    return window->isMaximized() ? QStringLiteral("maximised") : QStringLiteral("normal");
}

void WriteRect(QTextStream& out, const QString& name, const QWidget* widget, const QRect& local)
{
    const QPoint origin = widget->mapToGlobal(local.topLeft());
    out << "rect " << widget->window()->objectName() << ' ' << name << ' ' << origin.x() << ' ' << origin.y() << ' ' << local.width() << ' '
        << local.height() << '\n';
}

// Every named, visible control of every visible window, in screen pixels.
void WriteControls(QTextStream& out)
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible() || window->isMinimized())
            continue;
        out << "window " << window->objectName() << ' ' << StateName(window) << '\n';
        const QList<QWidget*> controls = window->findChildren<QWidget*>();
        for (const QWidget* control : controls) {
            if (!control->objectName().isEmpty() && !control->objectName().startsWith(QLatin1String("qt_"))
                && control->isVisible())
                WriteRect(out, control->objectName(), control, control->rect());
        }
    }
}

void WriteTabs(QTextStream& out, QTabWidget* tabs)
{
    out << "tab " << tabs->currentIndex() << '\n';
    for (int i = 0; i < tabs->count(); ++i)
        WriteRect(out, QStringLiteral("tab(%1)").arg(i), tabs->tabBar(), tabs->tabBar()->tabRect(i));
}

QString ChartSeries(MainWindow& form5)
{
    auto* chart = form5.findChild<QChartView*>(QStringLiteral("ecGraph1"));
    QStringList names;
    if (chart) {
        for (const QAbstractSeries* series : chart->chart()->series())
            names << series->name();
    }
    return names.join(QLatin1Char('|'));
}

// The end of the service console's log, on one line.
QString ConsoleTail(QWidget& form1)
{
    constexpr int kTail = 400;
    const auto* log = form1.findChild<QPlainTextEdit*>(QStringLiteral("Text1"));
    if (!log)
        return {};
    QString text = log->toPlainText().right(kTail);
    text.replace(QLatin1Char('\n'), QLatin1Char('|'));
    return text;
}

}  // namespace

Observation* Observation::StartIfAsked(DesktopProgram& program)
{
    const QString path = qEnvironmentVariable("KESTREL_OBSERVE_FILE");
    return path.isEmpty() ? nullptr : new Observation(program, path);
}

Observation::Observation(DesktopProgram& program, const QString& path)
    : QObject(&program), program_(program), path_(path)
{
    connect(&timer_, &QTimer::timeout, this, &Observation::Write);
    timer_.start(kIntervalMs);
}

void Observation::Write()
{
    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly))
        return;
    QTextStream out(&file);
    MainWindow& form5 = program_.Form5();
    out << "sequence " << ++sequence_ << '\n';
    out << "probe " << program_.State().ProbeFound << '\n';
    out << "language " << program_.State().LanguageIndex << '\n';
    out << "form5 " << StateName(&form5) << '\n';
    out << "cycle " << (program_.Cycle().Running() ? "running" : "stopped") << '\n';
    out << "linkbusy " << int(program_.State().LinkBusy) << '\n';
    out << "chart " << ChartSeries(form5) << '\n';
    out << "link " << (program_.Engine().Idle() ? "idle" : "busy") << '\n';
    out << "records " << program_.History().rowCount() << '\n';
    out << "spectra " << program_.Spectra().rowCount() << '\n';
    out << "console " << ConsoleTail(program_.Form1()) << '\n';
    WriteTabs(out, form5.Tabs());
    WriteControls(out);
    out.flush();
    file.commit();
}

}  // namespace kestrel::gui
