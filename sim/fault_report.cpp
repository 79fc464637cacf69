#include "fault_report.h"

#include <QSaveFile>

namespace kestrel::sim {

namespace {
constexpr int kWriteDelayMs = 1000;
}

FaultReport::FaultReport(const QString& statusFile, QObject* parent) : QObject(parent), statusFile_(statusFile)
{
    writeDelay_.setSingleShot(true);
    writeDelay_.setInterval(kWriteDelayMs);
    connect(&writeDelay_, &QTimer::timeout, this, &FaultReport::writeNow);
    changed();
}

void FaultReport::answered(FaultKind fault)
{
    ++counts_.answered;
    if (fault != FaultKind::None)
        counts_.count(fault);
    changed();
}

void FaultReport::vanished()
{
    ++counts_.vanished;
    present_ = false;
    changed();
}

void FaultReport::returned()
{
    ++counts_.returned;
    present_ = true;
    changed();
}

void FaultReport::changed()
{
    if (!statusFile_.isEmpty() && !writeDelay_.isActive())
        writeDelay_.start();
}

// Written whole and renamed into place: a reader never sees half a line.
void FaultReport::writeNow()
{
    writeDelay_.stop();
    if (statusFile_.isEmpty())
        return;
    QSaveFile file(statusFile_);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(line().toLatin1() + '\n');
        file.commit();
    }
}

}  // namespace kestrel::sim
