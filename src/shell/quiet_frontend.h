#pragma once
// A front end nobody watches: it says nothing and answers every question
// with No. Benchmarks and tools start from it and override only what they
// must answer or measure; the command line and the monitor do not, so that
// nothing meant for their user is dropped unseen.

#include "shell/frontend.h"

namespace kestrel {

class QuietFrontend : public Frontend, public NoWindowDisplays {
public:
    void appendConsole(const QString&) override {}
    void clearConsole() override {}
    void showMessage(const QString&, MessageIcon, const QString&) override {}
    bool askYesNo(const QString&, const QString&) override { return false; }
    int askRecordsDialog(DownloadPhase, const QString&, const QString&, const QString&) override { return 2; }
    QString askOpenFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString askText(const QString&, const QString&, const QString&, bool* cancelled) override
    {
        return NoTextAnswer(cancelled);
    }
    void beep(int, int) override {}
    void showProgressWindow() override {}
    void setProgressText(const QString&, const QString&) override {}
    void closeProgressWindow() override {}
    void setProgressGauge(int) override {}
    bool takeCancelRequest() override { return false; }
    bool cancelRequestFromAnyThread() const override { return true; }
    void showUpgradePanel(bool) override {}
    void showUpgradeLines(const QStringList&) override {}
    void setUpgradeProgress(int, const GaugeColours&) override {}
};

}  // namespace kestrel
