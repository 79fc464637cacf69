#include "single_instance.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

#include <cstdio>

namespace kestrel::gui {

namespace {

QString LockPath()
{
    const QString user = qEnvironmentVariable("USER", QStringLiteral("user"));
    return QDir(QDir::tempPath()).filePath(QStringLiteral("kestrelgauge-%1.lock").arg(user));
}

// On a platform without a screen nobody could press the box's button.
bool CanShowMessageBoxes()
{
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

}  // namespace

SingleInstance::SingleInstance() : lock_(LockPath())
{
    lock_.setStaleLockTime(0);
}

bool SingleInstance::Acquire()
{
    return lock_.tryLock(0);
}

void ReportAlreadyRunning()
{
    const QString text = QFileInfo(QCoreApplication::applicationFilePath()).fileName() + QStringLiteral(" already running!");
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    if (CanShowMessageBoxes())
        QMessageBox::critical(nullptr, QStringLiteral("kestrelGAUGE"), text);
}

}  // namespace kestrel::gui
