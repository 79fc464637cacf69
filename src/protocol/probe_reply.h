#pragma once
// What one exchange with the probe came to. Callers decide on this value;
// the state variables the screens read are set from the same exchange.

#include "shell/application_state.h"

#include <QByteArray>
#include <QString>
#include <QVector>

namespace kestrel {

enum class ReplyStatus {
    Ok,                  // checked and parsed
    NotSent,             // refused, unknown, or a value that does not fit: nothing went on the line
    PortFailure,         // the port could not be opened, written or read
    Timeout,             // the reply did not come in full in time
    Dropped,             // longer than expected and without a start: ended silently
    BadCheck,            // CRC (19200) or sum byte (115200) wrong
    WrongCommandLetter,  // checked, but the answer to another command
    Stale,               // the repeat of the answer to the previous record or spectrum request
    Malformed,           // checked, but its fields could not be read
};

// The records or spectra a reply carried, as parsed: one, or a block of an
// SD card probe (its unused slots included, as the probe sent them).
struct ReplyItems {
    QVector<ProbeRecord> records;
    QVector<ProbeSpectrum> spectra;
};

struct ProbeReply {
    ReplyStatus status = ReplyStatus::NotSent;
    QByteArray body;  // the checked reply (decoded at 19200); empty unless it passed its check
    ReplyItems items;  // what a record or spectrum request brought; empty unless it went well

    // An exchange that brought nothing usable.
    static ProbeReply Failed(ReplyStatus status) { return {status, {}, {}}; }
    bool Ok() const { return status == ReplyStatus::Ok; }
    // What went wrong, in a few plain words ("no reply in time"); empty when it went well.
    QString Problem() const;
};

}  // namespace kestrel
