#pragma once
// Pictures of every window for the documentation: taken once the live cycle
// has shown a connected probe, then the program ends.

#include <QObject>
#include <QString>

namespace kestrel {
class DesktopProgram;
}

namespace kestrel::gui {

class Screenshots : public QObject {
    Q_OBJECT
public:
    static constexpr int kDeadlineMs = 60000;

    Screenshots(DesktopProgram& program, const QString& directory);

signals:
    // ok is false when the probe never answered or a picture could not be saved.
    void finished(bool ok);

private:
    void TakeAll();
    bool Save(QWidget* window, const QString& name);
    bool TakeMainWindow();
    bool TakeSplash();
    bool TakeLogin();
    bool TakeConsole();
    bool TakeExitWindow();

    DesktopProgram& program_;
    QString directory_;
    bool taken_ = false;
};

}  // namespace kestrel::gui
