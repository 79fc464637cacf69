#include "model_rules.h"

#include "protocol/models.h"

namespace kestrel::sim {

ModelRules RulesFor(const QString& deviceCode, const QString& firmware, int baudRate)
{
    const ProbeModel model = ModelOf(deviceCode, baudRate, firmware);
    ModelRules rules;
    rules.baudRate = baudRate;
    rules.sdCard = model.sdBlocks;
    rules.singleRead = !rules.sdCard;
    rules.hvSwitch = model.hvSwitch;
    rules.gpsByte = model.gpsByte;
    rules.nReplyLength = model.nReplyLength;
    rules.twoByteT = model.clockLengthField == 2;
    rules.clockReplyLength = model.clockReplyLength;
    return rules;
}

}  // namespace kestrel::sim
