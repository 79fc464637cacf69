#pragma once
// Only one copy of the program runs per user: two copies would fight over
// the probe's serial port and the per-probe database files.

#include <QLockFile>
#include <QString>

namespace kestrel::gui {

class SingleInstance {
public:
    enum class Outcome { Acquired, HeldByAnotherCopy, NoLockPossible };

    SingleInstance();
    // A lock left by a copy that is no longer running is taken over.
    Outcome Acquire();
    QString LockPath() const { return path_; }

private:
    QString path_;
    QLockFile lock_;
};

// "<executable> already running!", shown with the critical icon where
// someone can see it, and always written to standard error.
void ReportAlreadyRunning();

// The lock could not be made at all (an unwritable folder): the program runs
// on, and says on standard error that a second copy would go unnoticed.
void ReportNoLock(const QString& path);

}  // namespace kestrel::gui
