#pragma once
// The measurement parameters window Uziv without its widgets: the service
// view of the user block, with the GPS code as a plain number. It writes
// without asking and allows a record interval of at most 250 minutes.

#include "config/parameter_write.h"

#include <QString>

namespace kestrel {

class ProbeLink;

struct MeasurementParametersView {
    QString limitText;     // Text7, 0..65534
    QString recordText;    // Text6, 1..250
    QString spectrumText;  // Text3, 1..720
    bool optionA = false;  // Option1(0)
    bool optionAC = false; // Option1(1)
    QString timeZoneText;  // Text1, GpsSetting 0..255
};

// Opening the window and the Read button: U, then the fields.
void ReadMeasurementParameters(ProbeLink& link, MeasurementParametersView& view);

// The Write button. A time zone that is not a byte (above 255) is refused
// with a message naming the field, before anything changes or is sent.
// Otherwise the three numbers are limited (the fields show the limits),
// and u is sent; the fields are not read back.
ParameterWriteOutcome WriteMeasurementParameters(ProbeLink& link, MeasurementParametersView& view);

}  // namespace kestrel
