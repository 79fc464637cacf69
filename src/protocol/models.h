#pragma once
// What the program knows about each class of probe, as one table. A probe
// tells its class only through its link speed and substrings of its device
// code (and, for the GPS byte, its firmware version); everything that
// depends on the model asks ModelOf() rather than testing the code.

#include <QString>
#include <cstdint>
#include <span>

namespace kestrel {

struct ApplicationState;

// How Z and S address and return stored items.
enum class ItemStorage {
    SingleItems,  // one record or spectrum per command, by its number
    SdBlocks,     // SD blocks of 16 records or 5 spectra, by block number; block 0 is the live spectrum
};

// One model class. A row is chosen by its speed and, when `selectedByCode`,
// by `code` being a substring of the device code (case as given). The traits
// marked "by code" follow the code at every speed: a probe whose code carries
// the mark has them even when the speed picks another row.
struct ModelRow {
    const char* name;
    const char* code;      // the code such probes carry; "" for the row that takes any code
    bool selectedByCode;   // false: the row takes every code its speed reaches it with
    int32_t baudRate;
    ItemStorage storage;
    bool currentSpectrumByNumber;  // "current spectrum" is SpectrumCount + 1, not block 0
    // By code:
    int clockLengthField = 0;   // T request length field when it departs from one byte
    int clockReplyLength = 0;   // T reply bytes when they depart from the command table's
    bool hvSwitch = false;      // the service block carries the HV letter
    int gpsFromFirmware = 0;    // the user block carries GPS from this B firmware number on; 0 never
    // By code, at the row's own speed only:
    int nReplyLength = 0;       // N command reply bytes when they depart from the command table's
};

// The rows in the order they are tried: the first whose speed and code
// match is the probe's class; each "by code" trait comes from the first
// row in this order whose code the device code contains and that sets it.
std::span<const ModelRow> ModelRows();

// What one probe is, from its speed, code and firmware.
struct ProbeModel {
    const ModelRow* row = nullptr;  // none at a speed no row runs at
    bool singleItems = false;       // Z/S read one item by number
    bool sdBlocks = false;          // Z/S read SD blocks
    bool currentSpectrumByNumber = false;
    int clockLengthField = 1;
    int clockReplyLength = 0;       // 0: the command table's
    int nReplyLength = 0;           // 0: the command table's
    bool hvSwitch = false;          // by the model, or by firmware 4 and later
    bool gpsByte = false;
    bool canUpgrade = false;        // a B firmware version
};

ProbeModel ModelOf(const QString& deviceCode, int32_t baudRate, const QString& firmwareVersion);
ProbeModel ModelOf(const ApplicationState& state);

// The number read from characters 2 and 3 of the firmware version (leading digits; none gives 0).
int FirmwareNumber(const QString& firmwareVersion);

}  // namespace kestrel
