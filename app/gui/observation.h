#pragma once
// For the tests that drive the program on a real desktop: with the
// environment variable KESTREL_OBSERVE_FILE set, the program writes a few
// facts about itself into that file several times a second (window states,
// language, tab, history chart series, where its named controls are on the
// screen). Without the variable nothing happens.

#include <QObject>
#include <QTimer>

namespace kestrel {
class DesktopProgram;
}

namespace kestrel::gui {

class Observation : public QObject {
    Q_OBJECT
public:
    // Null when the environment asks for no observation.
    static Observation* StartIfAsked(DesktopProgram& program);

private:
    Observation(DesktopProgram& program, const QString& path);
    void Write();

    DesktopProgram& program_;
    QString path_;
    QTimer timer_;
    qint64 sequence_ = 0;
};

}  // namespace kestrel::gui
