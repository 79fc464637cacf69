#pragma once
// kestrelgauge on the tests' own desktop: a home folder of its own (data,
// settings, lock file) and a run of the real program in it, watched through
// the facts it writes when KESTREL_OBSERVE_FILE is set.

#include "desktop_session/x_session.h"
#include "shell/window_placement.h"

#include <QMap>
#include <QProcess>
#include <QRect>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

namespace kestrel::test {

class ProgramHome {
public:
    ProgramHome();
    QString Path(const QString& name) const { return folder_.filePath(name); }
    QString DataDirectory() const { return Path(QStringLiteral("data")); }
    QString PlacementFile() const { return Path(QStringLiteral("data/RORED.INI")); }
    QString SettingsFile() const { return Path(QStringLiteral("config/kestrelGAUGE/kestrelGAUGE.conf")); }
    // The "Properties" section of the settings store, as the program reads it.
    void WriteSettings(const QString& properties) const;
    QString ReadSettings() const;
    void WritePlacement(const WindowPlacement& placement) const;
    WindowPlacement ReadPlacement() const;

private:
    QTemporaryDir folder_;
};

// What the program last wrote about itself.
struct Observed {
    qint64 sequence = 0;
    QMap<QString, QString> facts;  // "probe", "language", "form5", "chart", "tab"
    QMap<QString, QString> windows;  // object name -> normal / maximised
    QMap<QString, QRect> rects;  // "Form5 ImageCombo1" -> screen rectangle
    QString Fact(const QString& key) const { return facts.value(key); }
    QRect Rect(const QString& window, const QString& control) const
    {
        return rects.value(window + QLatin1Char(' ') + control);
    }
    bool Connected() const { return Fact(QStringLiteral("probe")) == QLatin1String("1"); }
};

class DesktopRun {
public:
    static constexpr int kDeadlineMs = 90000;

    // Starts the program against the given serial device paths, with the
    // environment variables given added (a scale factor, say).
    DesktopRun(const XDesktop& desktop, const ProgramHome& home, const QStringList& ports,
               const QMap<QString, QString>& extraEnvironment = {});
    ~DesktopRun();
    DesktopRun(const DesktopRun&) = delete;
    DesktopRun& operator=(const DesktopRun&) = delete;

    Observed Observe() const;
    // Waits for a fresh observation that satisfies the condition.
    bool WaitFor(const std::function<bool(const Observed&)>& condition, int deadlineMs = kDeadlineMs);
    // Connected, the splash gone and the main window normal on screen.
    bool WaitUntilReady();
    bool WaitForExit(int deadlineMs = kDeadlineMs);
    bool Running() const { return process_.state() != QProcess::NotRunning; }

private:
    const ProgramHome& home_;
    QProcess process_;
};

// The centre of a control; a null point for a control not on screen.
QPoint Centre(const QRect& rect);

}  // namespace kestrel::test
