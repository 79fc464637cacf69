#pragma once
// One line per event on standard error: plain words for a terminal and the
// journal (which stamps its own time), or with --json one object per line.
// Values from outside (serials, device paths) are escaped, never raw.

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <cstdio>

namespace kestrel::monitor {

// The PC clock as a time with its UTC offset, as every time the monitor gives.
QDateTime NowWithOffset();

class MonitorLog {
public:
    explicit MonitorLog(bool json, std::FILE* out = stderr) : json_(json), out_(out) {}

    // event: a short name ("probe-found", "probe-lost", "downloaded",
    // "broker-connected", ...); text: the plain line; fields: its values.
    void Event(const QString& event, const QString& text, const QVariantMap& fields = {});

private:
    bool json_;
    std::FILE* out_;
};

}  // namespace kestrel::monitor
