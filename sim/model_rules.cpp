#include "model_rules.h"

namespace kestrel::sim {

int FirmwareNumber(const QString& firmware)
{
    int number = 0;
    for (QChar c : firmware.mid(1, 2)) {
        if (!c.isDigit())
            break;
        number = number * 10 + c.digitValue();
    }
    return number;
}

ModelRules RulesFor(const QString& deviceCode, const QString& firmware, int baudRate)
{
    auto has = [&](const char* model) { return deviceCode.contains(QLatin1String(model)); };
    const int number = FirmwareNumber(firmware);
    ModelRules rules;
    rules.baudRate = baudRate;
    rules.singleRead = baudRate == 19200 || has("KAVOR9T") || has("TORVEN") || has("Zimov");
    rules.sdCard = !rules.singleRead;
    rules.hvSwitch = has("MELTIKA") || has("PELIX_W") || has("KAVOR9T") || number >= 4;
    rules.gpsByte = has("TORVEN") && firmware.contains(QLatin1Char('B')) && number >= 12;
    rules.longNReplies = baudRate == 115200 && has("PELIX_W");
    rules.twoByteT = has("KAVOR9T");
    return rules;
}

}  // namespace kestrel::sim
