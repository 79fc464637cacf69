#include "desktop/help_key.h"

#include "shell/application_state.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QTabWidget>
#include <QWidget>

namespace kestrel {

namespace {

// Topics of the main window's tabs: data, chart, spectra, settings, archive.
const char* const kTabTopics[] = {"history", "history", "history", "settings", "archive"};

struct WindowTopic {
    const char* window;
    const char* topic;
};
const WindowTopic kWindowTopics[] = {
    {"Form1", "service"},  {"Para", "service"},         {"Uziv", "service"},
    {"frmLogin", "service"}, {"Record", "download"},    {"Form2", "first-start"},
    {"frmSplash", "first-start"},
};

}  // namespace

HelpKey::HelpKey(const ApplicationState& state, QObject* parent)
    : QObject(parent), state_(state), folder_(InstalledGuideFolder())
{
    open_ = [](const QUrl& page) { QDesktopServices::openUrl(page); };
    qApp->installEventFilter(this);
}

// Built beside the program in the build folder, or installed below its prefix.
QString HelpKey::InstalledGuideFolder()
{
    const QDir programs(QCoreApplication::applicationDirPath());
    for (const QString& candidate : {programs.filePath(QStringLiteral("guide")),
                                     programs.filePath(QStringLiteral("../share/kestrelgauge/guide"))}) {
        if (QFileInfo(candidate + QStringLiteral("/en/index.html")).isFile())
            return QDir::cleanPath(candidate);
    }
    return {};
}

QString HelpKey::TopicOf(const QWidget* window)
{
    if (!window)
        return {};
    if (window->objectName() == QLatin1String("Form5")) {
        const auto* tabs = window->findChild<QTabWidget*>(QStringLiteral("SSTab1"));
        const int tab = tabs ? tabs->currentIndex() : -1;
        return tab >= 0 && tab < int(std::size(kTabTopics)) ? QLatin1String(kTabTopics[tab]) : QString();
    }
    for (const WindowTopic& t : kWindowTopics) {
        if (window->objectName() == QLatin1String(t.window))
            return QLatin1String(t.topic);
    }
    return {};
}

QUrl HelpKey::PageFor(const QWidget* window) const
{
    if (folder_.isEmpty())
        return {};
    // Czech where the program speaks Czech; English for the other languages
    // until the guide has them.
    const QString language = state_.LanguageIndex == 0 ? QStringLiteral("cs") : QStringLiteral("en");
    QString page = folder_ + u'/' + language + QStringLiteral("/index.html");
    if (!QFileInfo(page).isFile())
        page = folder_ + QStringLiteral("/en/index.html");
    QUrl url = QUrl::fromLocalFile(page);
    url.setFragment(TopicOf(window));
    return url;
}

bool HelpKey::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType()
        || static_cast<QKeyEvent*>(event)->key() != Qt::Key_F1)
        return false;
    const QUrl page = PageFor(static_cast<QWidget*>(watched)->window());
    if (page.isEmpty())
        return false;
    open_(page);
    return true;
}

}  // namespace kestrel
