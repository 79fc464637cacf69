#pragma once
// The windows where a surveyor writes down a measurement (where, for whom,
// by whom, under which conditions) and a probe's calibration.

#include "archive/measurements.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QDateTimeEdit;
class QDoubleSpinBox;
class QFormLayout;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;

namespace kestrel {

class MeasurementDialog : public QDialog {
    Q_OBJECT
public:
    MeasurementDialog(const archive::Measurement& measurement, int language, QWidget* parent = nullptr);
    archive::Measurement Value() const;
    // A time entered that the PC's zone skips or repeats (a daylight-saving
    // change), whose offset cannot be known; empty when none.
    QString TimeProblem() const;

    // The operator's own details, remembered from one measurement to the next.
    static archive::Operator RememberedOperator();
    static void RememberOperator(const archive::Operator& by);

private:
    QLineEdit* AddLine(QFormLayout* form, const QString& label, const QString& name, const QString& value);
    QPlainTextEdit* AddText(QFormLayout* form, const QString& label, const QString& name, const QString& value);

    archive::Measurement measurement_;
    QDateTimeEdit* from_ = nullptr;
    QDateTimeEdit* to_ = nullptr;
    QCheckBox* closedStated_ = nullptr;
    QDateTimeEdit* closedSince_ = nullptr;
    QComboBox* purpose_ = nullptr;
    QSpinBox* discard_ = nullptr;
    QVector<std::pair<QLineEdit*, QString archive::Measurement::*>> lines_;
    QVector<std::pair<QPlainTextEdit*, QString archive::Measurement::*>> texts_;
    QLineEdit* operatorName_ = nullptr;
    QLineEdit* company_ = nullptr;
    QLineEdit* licence_ = nullptr;
};

class CalibrationDialog : public QDialog {
    Q_OBJECT
public:
    CalibrationDialog(const archive::Calibration& calibration, int language, QWidget* parent = nullptr);
    archive::Calibration Value() const;

private:
    archive::Calibration calibration_;
    QDateEdit* date_ = nullptr;
    QLineEdit* laboratory_ = nullptr;
    QLineEdit* certificate_ = nullptr;
    QDoubleSpinBox* uncertainty_ = nullptr;
    QDateEdit* due_ = nullptr;
};

}  // namespace kestrel
