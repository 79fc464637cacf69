#pragma once
// Uziv, the measurement parameters window: the service view of the probe's
// user block, with the GPS code as a plain number. The rules live in
// config/measurement_parameters, this is their face.

#include "config/measurement_parameters.h"

#include <QDialog>

#include <functional>

class QLineEdit;
class QRadioButton;

namespace kestrel {

class ProbeLink;

class MeasurementParametersWindow : public QDialog {
    Q_OBJECT
public:
    explicit MeasurementParametersWindow(ProbeLink& link, QWidget* parent = nullptr);

    // What every opening runs: reads U. The window may be closed, and even
    // deleted, while the probe answers; whoever opened it holds a QPointer.
    void Load();

public slots:
    // jcbutton3(0) and jcbutton3(1); jcbutton3(2) closes.
    void Read();
    void Write();

private:
    void BuildRows();
    void BuildButtons();
    MeasurementParametersView TakeView() const;
    void RunOnView(std::function<void(MeasurementParametersView&)> work);
    void ShowView(const MeasurementParametersView& view);

    ProbeLink& link_;
    QLineEdit* limit_ = nullptr;     // Text7
    QLineEdit* record_ = nullptr;    // Text6
    QLineEdit* spectrum_ = nullptr;  // Text3
    QLineEdit* timeZone_ = nullptr;  // Text1
    QRadioButton* optionA_ = nullptr;
    QRadioButton* optionAC_ = nullptr;
};

}  // namespace kestrel
