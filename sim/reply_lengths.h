#pragma once
// The size of every reply, exactly as the program's command table expects it
// for the speed and model: the program takes a reply by its length alone.

#include "model_rules.h"

#include <QString>

namespace kestrel::sim {

// Bytes on the wire, protection included (0 for a code the probe does not know).
int ReplyLength(const QString& code, const ModelRules& rules, bool spectrumBlockZero = false);

// Bytes of the length field: two at 115200, one at 19200, and for T by model.
int LengthFieldBytes(const QString& code, const ModelRules& rules);

// Body bytes (echoed letter and data) that make a reply of ReplyLength.
int ReplyBodySize(const QString& code, const ModelRules& rules, bool spectrumBlockZero = false);

}  // namespace kestrel::sim
