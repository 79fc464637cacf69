#pragma once
// How a write of the service or measurement parameters ended.

#include <QString>

namespace kestrel {

enum class ParameterWriteResult {
    NotAllowed,  // no service login: the write button is disabled
    Refused,     // a field does not fit its variable; nothing was sent
    Declined,    // the user answered No
    Failed,      // the probe did not accept the block
    Written,
};

struct ParameterWriteOutcome {
    ParameterWriteResult result = ParameterWriteResult::Failed;
    QString problem;  // what was refused or failed, for the user
};

}  // namespace kestrel
