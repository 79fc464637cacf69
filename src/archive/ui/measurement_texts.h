#pragma once
// The words of the measurement and calibration windows in the four
// languages of the program (the field names are the report's own).

#include <QString>

namespace kestrel {

enum class MeasurementText {
    Measurements, NewMeasurement, Edit, Delete, Report, Calibration, From, To, DiscardHours, ClosedStated, Ok, Cancel,
    DeleteQuestion, NoneChosen, CalibrationTitle, Serial, Count
};

QString MeasurementWords(MeasurementText id, int language);

}  // namespace kestrel
