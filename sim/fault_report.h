#pragma once
// The counts of a long run: requests answered, faults committed by kind, and
// how often the terminal went away and came back. Kept in a status file for
// whoever watches the run, rewritten at most once a second and at the end.

#include "faults.h"

#include <QObject>
#include <QString>
#include <QTimer>

namespace kestrel::sim {

class FaultReport : public QObject {
    Q_OBJECT
public:
    explicit FaultReport(const QString& statusFile, QObject* parent = nullptr);

    void answered(FaultKind fault);
    void vanished();
    void returned();
    bool present() const { return present_; }
    QString line() const { return counts_.describe(present_); }
    // Writes the status file at once (at the end of the run).
    void writeNow();

private:
    void changed();

    QString statusFile_;
    FaultCounts counts_;
    bool present_ = true;
    QTimer writeDelay_;
};

}  // namespace kestrel::sim
