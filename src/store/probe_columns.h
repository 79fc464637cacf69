#pragma once
// The values of the two tables' rows: how a record and a spectrum are written,
// and how stored values are read back by the views.

#include "shell/application_state.h"

#include <QString>
#include <QVariant>
#include <QVariantList>

namespace kestrel {

// S_zaznam in table order: ID_Z, Cas, ARn, ACRn, T, H, N1..N4, VN, Alg.
// The pulse counts go through a 32-bit float, as the column holds them.
QVariantList RecordColumnValues(const ProbeRecord& record, qint64 id);
// S_spektrum in table order: ID_Z, Cas, T, Spe (the 96 counts as a BLOB, so
// counts 0 and 128..255 come back unchanged).
QVariantList SpectrumColumnValues(const ProbeSpectrum& spectrum, qint64 id);

// The stored form of a probe time: yyyy-MM-dd HH:mm:ss.
QString CasText(double probeSeconds);
// The probe time of a stored Cas; false when the value is not a date.
bool ReadCas(const QVariant& value, double* probeSeconds);
// A stored number; false for Null and for values that are no number.
bool ReadNumber(const QVariant& value, double* number);

}  // namespace kestrel
