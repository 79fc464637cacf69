#pragma once
// The desktop program against a simulated probe of the test's own, with the
// live cycle running, and a hand for the Records dialogs of a download.

#include "desktop/program_fixture.h"
#include "support/sim_process.h"

#include <QAbstractButton>
#include <QLabel>
#include <QToolButton>

namespace kestrel::test {

inline constexpr int kProbeDeadlineMs = 30000;

// Presses Read in every Records dialog as it shows, the way a click arrives
// while the dialog waits, and notes what the program looked like then.
class RecordsReader : public QObject {
public:
    explicit RecordsReader(std::function<QString()> describe) : describe_(std::move(describe))
    {
        qApp->installEventFilter(this);
    }
    ~RecordsReader() override { qApp->removeEventFilter(this); }

    QStringList seen;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType() && watched->objectName() == QLatin1String("Record")) {
            auto* dialog = static_cast<QWidget*>(watched);
            seen << dialog->windowTitle() + QLatin1Char(' ') + describe_();
            QMetaObject::invokeMethod(dialog->findChild<QAbstractButton*>(QStringLiteral("jcbutton3(0)")),
                                      &QAbstractButton::click, Qt::QueuedConnection);
        }
        return false;
    }

private:
    std::function<QString()> describe_;
};

struct SimulatedProgram {
    explicit SimulatedProgram(const QStringList& simArgs) : sim(simArgs), f({sim.ptyPath()}) {}

    // Started with the live cycle running, back once a tick has read the probe.
    bool StartAndConnect()
    {
        if (!sim.started())
            return false;
        DesktopProgram& program = f.Make();
        QObject::connect(&program, &DesktopProgram::goodTick, [this] { ++goodTicks; });
        program.Start();
        return WaitUntil([this] { return goodTicks > 0; }, kProbeDeadlineMs);
    }
    QString Text(const QString& label) const { return f.Find<QLabel>(label)->text(); }
    QToolButton* Button(int index) const { return f.Find<QToolButton>(QStringLiteral("jcbutton1(%1)").arg(index)); }

    SimProcess sim;
    ProgramFixture f;
    int goodTicks = 0;
};

}  // namespace kestrel::test
