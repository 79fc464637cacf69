#pragma once
// What the device code and firmware version imply for the probe's frames.
// The program recognises models by substrings of the code, so the probe
// follows the same tests: a probe must look like what it claims to be.

#include <QString>

namespace kestrel::sim {

struct ModelRules {
    int baudRate = 115200;
    bool singleRead = true;     // one record or spectrum per Z/S, addressed by number
    bool sdCard = false;        // Z/S answer SD blocks of 16 records or 5 spectra
    bool hvSwitch = false;      // the service block carries the HV letter
    bool gpsByte = false;       // the user block carries the GPS byte
    bool longNReplies = false;  // the N commands answer with 10 bytes at 115200
    bool twoByteT = false;      // T travels with a two-byte length field
};

ModelRules RulesFor(const QString& deviceCode, const QString& firmware, int baudRate);

// The number in characters 2 and 3 of the version (leading digits; none gives 0).
int FirmwareNumber(const QString& firmware);

}  // namespace kestrel::sim
