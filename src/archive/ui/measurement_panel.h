#pragma once
// The archive tab's list of measurements: new from the range shown, opened
// and edited, deleted, reported (several chosen: a survey of one building),
// and the probe's calibration.

#include "archive/archive.h"
#include "archive/measurements.h"
#include "archive/picture/report_pdf.h"

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QTableWidget;

namespace kestrel {

class UserDialogs;

struct MeasurementPanelContext {
    std::function<QString()> serial;                 // the probe chosen; empty: none
    std::function<archive::TimeRange()> range;       // the range shown
    std::function<picture::ReportRequest()> report;  // unit, reference and language of the tab
    std::function<void(const QString&)> say;         // a line in the tab's status
    QString dataFolder;                              // where reports go when none went before
};

class MeasurementPanel : public QWidget {
    Q_OBJECT
public:
    MeasurementPanel(archive::Archive& archive, UserDialogs& dialogs, MeasurementPanelContext context, int language,
                     QWidget* parent = nullptr);

    void Reload();
    void SetLanguage(int language);
    QVector<qint64> ChosenIds() const;

    void NewMeasurement();
    void EditMeasurement();
    void DeleteMeasurement();
    void ReportMeasurements();
    void EditCalibration();

private:
    void Label();
    void ProposeRecordedPeriod(const archive::TimeRange& range, archive::Measurement* m);
    std::optional<archive::Measurement> Chosen();

    archive::Archive& archive_;
    UserDialogs& dialogs_;
    MeasurementPanelContext context_;
    int language_;
    QLabel* title_ = nullptr;
    QTableWidget* list_ = nullptr;
    QPushButton* new_ = nullptr;
    QPushButton* edit_ = nullptr;
    QPushButton* delete_ = nullptr;
    QPushButton* report_ = nullptr;
    QPushButton* calibration_ = nullptr;
};

}  // namespace kestrel
