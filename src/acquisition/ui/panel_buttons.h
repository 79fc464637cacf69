#pragma once
// The probe-data buttons jcbutton1(0..5) of Form5: exit, read the probe's
// memory, delete it, export records and spectra, show the stored data. Each
// action holds the live cycle off while it runs, and the four probe buttons
// stay off until it ends, so that no second action starts meanwhile.

#include <QObject>

namespace kestrel {

class DesktopProgram;

class PanelButtons : public QObject {
    Q_OBJECT
public:
    explicit PanelButtons(DesktopProgram& program);

public slots:
    void Press(int index);

private:
    void ReadProbeMemory();
    void DeleteProbeMemory();
    void ExportRecordFile();
    void ExportSpectrumFile();
    void ShowStoredData();

    DesktopProgram& program_;
};

}  // namespace kestrel
