#pragma once
// Which port reads which probe, shared by every session of a monitor. Two
// ports whose probes report the same serial (a cloned or mis-set probe) are
// both read; the one that claimed the serial second keeps its readings and
// its broker topics apart under "<serial>@<port name>". Claims are made in
// the sessions' own threads, before their first reading is stored, so no
// reading of one probe ever lands under the other's key.

#include <QString>

#include <map>
#include <mutex>

namespace kestrel::monitor {

class SerialRegistry {
public:
    // The key the probe with this serial on this port is kept under: the
    // serial itself, unless another port holds it already.
    QString Claim(const QString& serial, const QString& port);
    // The port no longer reads a probe (lost, replaced or ended).
    void Release(const QString& port);

    static QString KeyFor(const QString& serial, const QString& port);

private:
    std::mutex mutex_;
    std::map<QString, QString> keyOfPort_;  // port -> key it holds
};

}  // namespace kestrel::monitor
