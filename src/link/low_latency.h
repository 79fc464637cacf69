#pragma once
// USB serial adapters hold what they receive until their buffer fills or a
// latency timer runs out (16 ms on common chips) before passing it on; at
// 19200 Bd that costs up to a third of a download's pace. A port asks its
// driver for low latency once it is open. Nothing here is ever an error: a
// port that cannot or may not go faster works as before.

#include <QByteArray>
#include <QString>
#include <optional>

namespace kestrel {

struct LatencyGrant {
    enum class Outcome { Granted, NotSupported, Refused };
    Outcome outcome = Outcome::NotSupported;
    QString reason;    // why it was refused
    int timerMs = -1;  // the adapter's latency timer in force; -1 where unknown
};

// The latency timer in milliseconds from the text of the adapter's
// latency_timer attribute (nullopt: there is no such file); -1 when there is
// no file or its text is no timer.
int ParseLatencyTimer(const std::optional<QByteArray>& text);

// The latency_timer attribute of a terminal device: /dev/ttyUSB0 ->
// /sys/class/tty/ttyUSB0/device/latency_timer (the device's own name, links
// followed by the caller).
QString LatencyTimerPath(const QString& devicePath);

// Asks the driver of the open descriptor for low latency: the terminal's
// low-latency flag, and the adapter's latency timer set to 1 ms where its
// attribute may be written. Says what was granted.
LatencyGrant RequestLowLatency(int fd, const QString& devicePath);

// "low latency granted (latency timer 1 ms)", "low latency not supported by
// this port", "low latency refused: Permission denied (latency timer 16 ms)".
QString DescribeLatency(const LatencyGrant& grant);

}  // namespace kestrel
