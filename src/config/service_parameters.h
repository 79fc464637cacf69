#pragma once
// The service parameters window Para without its widgets: the nine rows of
// the service block. The HV tick box Check2 is ApplicationState::HvSwitch,
// which the W and w exchanges read and set themselves.

#include "config/parameter_write.h"
#include "protocol/probe_reply.h"

#include <QString>
#include <array>
#include <cstdint>

namespace kestrel {

class ProbeLink;

enum class ServiceField { Threshold1, Threshold2, Threshold3, CalFactorA, CalFactorAC, Limit, Amplifier, Offset };
constexpr int kServiceFieldCount = 8;

struct ServiceParametersView {
    std::array<QString, kServiceFieldCount> fields;  // in row order, ServiceField as index
    bool editEnabled = false;  // the frame with the fields and the write button: service login
    bool hvEnabled = false;    // the HV tick box and its caption: HasHvSwitch

    QString& field(ServiceField f) { return fields[static_cast<int>(f)]; }
    const QString& field(ServiceField f) const { return fields[static_cast<int>(f)]; }
};

// "TextD1", "TextKakoA", ... the control of a row.
QString ServiceFieldControl(ServiceField field);
// The row caption as the window shows it ("Threshold no." + " 1", "Limit ").
QString ServiceFieldCaption(ServiceField field, int16_t languageIndex);
// Name of a row on one line, for messages and the command line.
QString ServiceFieldName(ServiceField field, int16_t languageIndex);

// Opening the window: reads W, fills the fields and sets what is enabled.
// Returns how the W exchange went.
ProbeReply LoadServiceParameters(ProbeLink& link, ServiceParametersView& view);
// The Load button: reads W and fills the fields.
ProbeReply ReadServiceParameters(ProbeLink& link, ServiceParametersView& view);
// The Write button: only with the service login. A field beyond what its
// variable holds (a byte field above 255, an integer beyond 32 bits) is
// refused with a message naming it, before anything changes or is sent.
// Otherwise asks, sends w, waits half a second and reads W back.
ParameterWriteOutcome WriteServiceParameters(ProbeLink& link, ServiceParametersView& view);

}  // namespace kestrel
