#include "archive/archive_values.h"

#include "shell/application_state.h"

namespace kestrel::archive {
namespace {

bool ConcentrationOutOfRange(double value)
{
    return value < 0 || value >= kConcentrationSentinel;
}

int ValueFlags(const ProbeRecord& record, const RecordMeaning& meaning)
{
    int flags = 0;
    if (meaning.rnA && ConcentrationOutOfRange(*meaning.rnA))
        flags |= kRnAOutOfRange;
    if (meaning.rnAC && ConcentrationOutOfRange(*meaning.rnAC))
        flags |= kRnACOutOfRange;
    if (record.T < kLowestTemperature || record.T > kHighestTemperature)
        flags |= kTemperatureOutOfRange;
    if (record.H > kHighestHumidity)
        flags |= kHumidityOutOfRange;
    return flags;
}

}  // namespace

bool CarriesOneMethod(int linkBaud, int algorithm)
{
    return linkBaud == 19200 || (linkBaud == 0 && algorithm == 1);
}

RecordMeaning MeaningOf(const ProbeRecord& record, int linkBaud)
{
    RecordMeaning meaning;
    if (CarriesOneMethod(linkBaud, record.Alg)) {
        if (record.Alg == 1)
            meaning.rnAC = double(record.ACRn);
        else
            meaning.rnA = double(record.ARn);
    } else {
        meaning.rnA = double(record.ARn);
        meaning.rnAC = double(record.ACRn);
    }
    meaning.flags = ValueFlags(record, meaning) | (record.timeInvalid ? kTimeInvalid : 0);
    return meaning;
}

}  // namespace kestrel::archive
