#pragma once
// The toolbar buttons jcbutton1(0..4) of Form5: exit, read the probe's
// memory, delete it, export records and spectra ("Show data", jcbutton1(5),
// belongs to the data page). Each action holds the live cycle off while it
// runs, and the four probe buttons stay off until it ends, so that no second
// action starts meanwhile.

#include "protocol/link_engine.h"

#include <QObject>

#include <functional>

namespace kestrel {

class DesktopProgram;
struct DownloadOutcome;

class PanelButtons : public QObject {
    Q_OBJECT
public:
    explicit PanelButtons(DesktopProgram& program);
    // Before the probe clock is set: records the archive lacks would be
    // read with the new clock's offset, so a download is offered first.
    // Called where the link runs.
    void OfferDownloadBeforeClockSet();

public slots:
    void Press(int index);

private:
    void OnLinkWithButtonsOff(LinkRequest kind, std::function<void()> work);
    void OnWindowsThread(const std::function<void()>& call);
    void ReadProbeMemory();
    void ReportArchiveAccount(const DownloadOutcome& outcome);
    void DeleteProbeMemory();
    void ExportRecordFile();
    void ExportSpectrumFile();

    DesktopProgram& program_;
};

}  // namespace kestrel
