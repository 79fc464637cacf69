#pragma once
// Para, the service parameters window: the probe's service block in nine
// rows. Without the service login it only reads; the rules live in
// config/service_parameters, this is their face.

#include "config/parameter_write.h"
#include "config/service_parameters.h"

#include <QDialog>

#include <array>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QToolButton;

namespace kestrel {

class ProbeLink;

class ServiceParametersWindow : public QDialog {
    Q_OBJECT
public:
    explicit ServiceParametersWindow(ProbeLink& link, QWidget* parent = nullptr);

    // What every opening runs: reads W and sets what may be edited. The
    // window may be closed, and even deleted, while the probe answers;
    // whoever opened it holds a QPointer.
    void Load();

public slots:
    // jcbutton3(0) and jcbutton3(1); jcbutton3(2) closes.
    void Read();
    void Write();

private:
    void BuildRows();
    void BuildButtons();
    ServiceParametersView TakeView() const;
    void RunOnView(std::function<ParameterWriteOutcome(ServiceParametersView&)> work);
    void ShowOutcome(ServiceParametersView view, const ParameterWriteOutcome& outcome);
    void ShowView(const ServiceParametersView& view);
    void ShowHvSwitch();
    void TakeHvSwitch();

    ProbeLink& link_;
    double frameHeight_ = 0;  // twips
    QWidget* frame_ = nullptr;
    std::array<QLineEdit*, kServiceFieldCount> fields_{};
    QLabel* hvCaption_ = nullptr;
    QCheckBox* hv_ = nullptr;
    QToolButton* write_ = nullptr;
};

}  // namespace kestrel
