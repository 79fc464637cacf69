#include "desktop_session/desktop_run.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QTextStream>

namespace kestrel::test {

ProgramHome::ProgramHome()
{
    for (const char* folder : {"data", "config/kestrelGAUGE", "share", "tmp", "runtime"})
        QDir(folder_.path()).mkpath(QLatin1String(folder));
    QFile::setPermissions(Path(QStringLiteral("runtime")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void ProgramHome::WriteSettings(const QString& properties) const
{
    QFile file(SettingsFile());
    if (file.open(QIODevice::WriteOnly))
        file.write((QStringLiteral("[Properties]\n") + properties).toUtf8());
}

QString ProgramHome::ReadSettings() const
{
    QFile file(SettingsFile());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void ProgramHome::WritePlacement(const WindowPlacement& placement) const
{
    WritePlacementFile(PlacementFile(), placement);
}

WindowPlacement ProgramHome::ReadPlacement() const
{
    return ReadPlacementFile(PlacementFile()).placement;
}

DesktopRun::DesktopRun(const XDesktop& desktop, const ProgramHome& home, const QStringList& ports,
                       const QMap<QString, QString>& extraEnvironment)
    : home_(home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), desktop.Display());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("HOME"), home.Path(QString()));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.Path(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.Path(QStringLiteral("share")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.Path(QStringLiteral("runtime")));
    environment.insert(QStringLiteral("TMPDIR"), home.Path(QStringLiteral("tmp")));
    environment.insert(QStringLiteral("KESTREL_OBSERVE_FILE"), home.Path(QStringLiteral("observed.txt")));
    environment.remove(QStringLiteral("SESSION_MANAGER"));
    for (auto it = extraEnvironment.begin(); it != extraEnvironment.end(); ++it)
        environment.insert(it.key(), it.value());
    QStringList arguments{QStringLiteral("--data-dir"), home.DataDirectory(), QStringLiteral("--no-system-ports")};
    for (const QString& port : ports)
        arguments << QStringLiteral("--port") << port;
    process_.setProcessEnvironment(environment);
    process_.setProcessChannelMode(QProcess::ForwardedChannels);
    process_.start(QStringLiteral(KESTREL_GUI_PATH), arguments);
}

DesktopRun::~DesktopRun()
{
    if (Running()) {
        process_.kill();
        process_.waitForFinished(kDeadlineMs);
    }
}

Observed DesktopRun::Observe() const
{
    Observed observed;
    QFile file(home_.Path(QStringLiteral("observed.txt")));
    if (!file.open(QIODevice::ReadOnly))
        return observed;
    QString window;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        const QString key = line.section(QLatin1Char(' '), 0, 0);
        const QString rest = line.section(QLatin1Char(' '), 1);
        if (key == QLatin1String("sequence")) {
            observed.sequence = rest.toLongLong();
        } else if (key == QLatin1String("window")) {
            window = rest.section(QLatin1Char(' '), 0, 0);
            observed.windows.insert(window, rest.section(QLatin1Char(' '), 1));
        } else if (key == QLatin1String("rect")) {
            const QStringList f = rest.split(QLatin1Char(' '));
            const QString name = f.value(0) + QLatin1Char(' ') + f.value(1);
            if (f.size() == 6 && !observed.rects.contains(name))
                observed.rects.insert(name, QRect(f[2].toInt(), f[3].toInt(), f[4].toInt(), f[5].toInt()));
        } else {
            observed.facts.insert(key, rest);
        }
    }
    return observed;
}

bool DesktopRun::WaitFor(const std::function<bool(const Observed&)>& condition, int deadlineMs)
{
    const qint64 after = Observe().sequence;
    return WaitUntil(
        [&] {
            if (!Running())
                return true;
            const Observed observed = Observe();
            return observed.sequence > after && condition(observed);
        },
        deadlineMs)
           && Running();
}

bool DesktopRun::WaitUntilReady()
{
    return WaitFor([](const Observed& o) {
        return o.Connected() && !o.windows.contains(QStringLiteral("frmSplash"))
               && o.Fact(QStringLiteral("form5")) == QLatin1String("normal");
    });
}

bool DesktopRun::WaitForExit(int deadlineMs)
{
    return WaitUntil([this] { return !Running(); }, deadlineMs);
}

QPoint Centre(const QRect& rect)
{
    return rect.isValid() ? rect.center() : QPoint();
}

}  // namespace kestrel::test
