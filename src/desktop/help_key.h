#pragma once
// F1 anywhere in the program opens the user guide at the topic of the tab
// or window in focus, in the window's language where the guide has it.

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

namespace kestrel {

struct ApplicationState;

class HelpKey : public QObject {
    Q_OBJECT
public:
    // Watches the keys of every window of the application.
    HelpKey(const ApplicationState& state, QObject* parent = nullptr);

    // The guide's page for the window and language; empty when the guide is
    // not installed.
    QUrl PageFor(const QWidget* window) const;
    // The folder holding <language>/index.html; by default the one built
    // beside the program or installed below its prefix.
    void SetGuideFolder(const QString& folder) { folder_ = folder; }
    // How a page is opened; by default the desktop's web browser.
    void SetOpener(std::function<void(const QUrl&)> open) { open_ = std::move(open); }

    static QString InstalledGuideFolder();
    static QString TopicOf(const QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const ApplicationState& state_;
    QString folder_;
    std::function<void(const QUrl&)> open_;
};

}  // namespace kestrel
