#pragma once
// Pictures of every window for the documentation: taken once the live cycle
// has shown a connected probe, then the program ends.

#include <QObject>
#include <QString>

namespace kestrel {
class DesktopProgram;
class MainWindow;
}

namespace kestrel::gui {

class Screenshots : public QObject {
    Q_OBJECT
public:
    static constexpr int kDeadlineMs = 60000;

    Screenshots(DesktopProgram& program, const QString& directory);

    // What the download asked before reading records, for the dialog's picture.
    struct RecordsQuestion {
        QString caption;
        QString firstTime;
        QString lastTime;
    };

signals:
    // ok is false when the probe never answered or a picture could not be saved.
    void finished(bool ok);

private:
    void TakeAll();
    bool Save(QWidget* window, const QString& name);
    void FillDataViews();
    bool TakeMainWindow();
    bool TakeArchiveTab(MainWindow& window);
    bool TakeSplash();
    bool TakeLogin();
    bool TakeConsole();
    bool TakeExitWindow();
    bool TakeRecordsDialog();
    bool TakeChartColours();

    DesktopProgram& program_;
    QString directory_;
    bool taken_ = false;
    RecordsQuestion recordsQuestion_;
};

}  // namespace kestrel::gui
