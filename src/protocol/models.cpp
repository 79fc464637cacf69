#include "protocol/models.h"

#include "shell/application_state.h"

#include <array>

namespace kestrel {
namespace {

using enum ItemStorage;

// Single-item rows come before the SD rows, so a code that names a
// single-read model and an SD model reads single items, and KAVOR9T comes
// first of all, so its way of asking for the current spectrum wins.
constexpr std::array<ModelRow, 7> kModels{{
    // name            code       by code  speed   storage      current by number
    {"older probe",    "KAVOR",   false,   19200,  SingleItems, true},
    {"KAVOR9T",        "KAVOR9T", true,    115200, SingleItems, true,
     /*clockLengthField*/ 2, /*clockReplyLength*/ 16, /*hvSwitch*/ true},
    {"TORVEN",         "TORVEN",  true,    115200, SingleItems, false,
     0, 0, false, /*gpsFromFirmware*/ 12},
    {"Zimov",          "Zimov",   true,    115200, SingleItems, false},
    {"PELIX_W",        "PELIX_W", true,    115200, SdBlocks,    false,
     0, 0, /*hvSwitch*/ true, 0, /*nReplyLength*/ 10},
    {"MELTIKA",        "MELTIKA", true,    115200, SdBlocks,    false,
     0, 0, /*hvSwitch*/ true},
    {"SD-card probe",  "",        false,   115200, SdBlocks,    false},
}};

bool RowTakes(const ModelRow& row, const QString& code, int32_t baudRate)
{
    return row.baudRate == baudRate && (!row.selectedByCode || code.contains(QLatin1String(row.code)));
}

const ModelRow* ClassOf(const QString& code, int32_t baudRate)
{
    for (const ModelRow& row : kModels) {
        if (RowTakes(row, code, baudRate))
            return &row;
    }
    return nullptr;
}

bool IsBVersion(const QString& firmwareVersion)
{
    return firmwareVersion.contains(u'B');
}

// Traits that follow the code's marks rather than the class: the first
// marked row that sets a trait gives it.
void AddCodeTraits(ProbeModel& model, const QString& code, int32_t baudRate, const QString& firmwareVersion)
{
    bool clockSet = false;
    for (const ModelRow& row : kModels) {
        if (!row.selectedByCode || !code.contains(QLatin1String(row.code)))
            continue;
        if (!clockSet && row.clockLengthField != 0) {
            model.clockLengthField = row.clockLengthField;
            model.clockReplyLength = row.clockReplyLength;
            clockSet = true;
        }
        model.hvSwitch = model.hvSwitch || row.hvSwitch;
        if (!model.gpsByte && row.gpsFromFirmware != 0)
            model.gpsByte = IsBVersion(firmwareVersion) && FirmwareNumber(firmwareVersion) >= row.gpsFromFirmware;
        if (model.nReplyLength == 0 && row.baudRate == baudRate)
            model.nReplyLength = row.nReplyLength;
    }
}

}  // namespace

std::span<const ModelRow> ModelRows()
{
    return kModels;
}

ProbeModel ModelOf(const QString& deviceCode, int32_t baudRate, const QString& firmwareVersion)
{
    ProbeModel model;
    model.row = ClassOf(deviceCode, baudRate);
    if (model.row) {
        model.singleItems = model.row->storage == ItemStorage::SingleItems;
        model.sdBlocks = model.row->storage == ItemStorage::SdBlocks;
        model.currentSpectrumByNumber = model.row->currentSpectrumByNumber;
    }
    AddCodeTraits(model, deviceCode, baudRate, firmwareVersion);
    model.hvSwitch = model.hvSwitch || FirmwareNumber(firmwareVersion) >= 4;
    model.canUpgrade = IsBVersion(firmwareVersion);
    return model;
}

ProbeModel ModelOf(const ApplicationState& state)
{
    return ModelOf(state.DeviceCode, state.BaudRate, state.FirmwareVersion);
}

int FirmwareNumber(const QString& firmwareVersion)
{
    int number = 0;
    for (const QChar c : firmwareVersion.mid(1, 2)) {
        if (c < u'0' || c > u'9')
            break;
        number = number * 10 + (c.unicode() - u'0');
    }
    return number;
}

}  // namespace kestrel
