#pragma once
// What the device code and firmware version imply for the probe's frames.
// The simulated probe reads them from the program's own table of models, so
// a probe looks like what it claims to be.

#include <QString>

namespace kestrel::sim {

struct ModelRules {
    int baudRate = 115200;
    bool singleRead = true;     // one record or spectrum per Z/S, addressed by number
    bool sdCard = false;        // Z/S answer SD blocks of 16 records or 5 spectra
    bool hvSwitch = false;      // the service block carries the HV letter
    bool gpsByte = false;       // the user block carries the GPS byte
    int nReplyLength = 0;       // N command reply bytes when they depart from the usual
    bool twoByteT = false;      // T travels with a two-byte length field
    int clockReplyLength = 0;   // T reply bytes when they depart from the usual
};

ModelRules RulesFor(const QString& deviceCode, const QString& firmware, int baudRate);

}  // namespace kestrel::sim
