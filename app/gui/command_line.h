#pragma once
// The options of kestrelgauge.

#include "desktop/desktop_program.h"

#include <QString>
#include <QStringList>

namespace kestrel::gui {

struct CommandLine {
    ProgramOptions program;
    bool simulate = false;
    QString simulatorPreset = QStringLiteral("kavor");
    // Hidden: pictures of the windows after the first good tick, then exit.
    QString screenshotDirectory;
    QString error;  // a usage problem; empty when the line was understood
    QString answer; // help or version asked for: printed, and the program ends
};

CommandLine ParseCommandLine(const QStringList& arguments);

}  // namespace kestrel::gui
