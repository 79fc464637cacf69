#pragma once
// Only one copy of the program runs per user: two copies would fight over
// the probe's serial port and the per-probe database files.

#include <QLockFile>
#include <QString>

namespace kestrel::gui {

class SingleInstance {
public:
    SingleInstance();
    // False when another copy holds the lock.
    bool Acquire();

private:
    QLockFile lock_;
};

// "<executable> already running!", shown with the critical icon where
// someone can see it, and always written to standard error.
void ReportAlreadyRunning();

}  // namespace kestrel::gui
