#pragma once
// The command table of the probe protocol: code, action text, reply lengths
// per speed and model, timeout, and the request body of each code.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace kestrel {

struct ApplicationState;

struct PreparedCommand {
    bool known = false;              // the code is in the table
    QByteArray body;                 // command letters and arguments
    bool twoByteLength = false;      // length field of the request frame
    int32_t expectedReplyLength = 0; // raw reply bytes at the current speed
    float timeoutMs = 900;
    QString actionText;              // "Code of device.", "Read record No.: 12", ...
    // Non-empty when an argument cannot be sent in its field (for example an
    // AlarmLimit of 65536 in u): the description of that failure. Nothing is
    // sent then, so the probe never receives a truncated frame.
    QString failure;
};

// Builds the request for the code from the state; applies the range rules of
// w and u and stores the corrected values back into the state.
PreparedCommand PrepareCommand(const QString& code, ApplicationState& state);

// Position of the reply body in the decoded reply, after "@" and the length
// field, which the reply shares with its request; -1 for a code not in the table.
int ReplyBodyOffset(const QString& code, const ApplicationState& state);

// The codes of the table in the order of the service console.
QStringList CommandCodes();

}  // namespace kestrel
