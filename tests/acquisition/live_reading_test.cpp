// Which live concentrations a reading gives: the measured ones, never a
// left-over variable of a method the probe did not measure.
#include "acquisition/live_reading.h"
#include "shell/application_state.h"

#include <QJsonObject>
#include <QJsonValue>
#include <gtest/gtest.h>

#include <optional>

using namespace kestrel;

namespace {

TEST(LiveReading, AMethodThatWasNotMeasuredIsAbsentAndZeroIsAReading)
{
    constexpr double kNull = -1;  // the key's value is null
    struct Case {
        const char* what;
        int baud;
        std::optional<int> method;
        float current, currentAC, longTerm, longTermAC;  // the variables as the D reply and earlier replies left them
        double rn, rnAC, rnLong, rnLongAC;
    };
    const Case cases[] = {
        {"19200, method A", 19200, 0, 40, 77, 35, 66, 40, kNull, 35, kNull},
        {"19200, method A, no radon", 19200, 0, 0, 77, 0, 66, 0, kNull, 0, kNull},
        {"19200, method AC", 19200, 1, 52, 77, 48, 66, kNull, 52, kNull, 48},
        {"19200, method AC, no radon", 19200, 1, 0, 0, 0, 0, kNull, 0, kNull, 0},
        {"19200, method unknown", 19200, std::nullopt, 52, 0, 48, 0, kNull, kNull, kNull, kNull},
        {"115200: both methods whatever the setting", 115200, 1, 40, 0, 35, 31, 40, 0, 35, 31},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ApplicationState s;
        s.BaudRate = c.baud;
        s.RnConcentration = c.current;
        s.RnConcentrationAC = c.currentAC;
        s.RnLongConcentration = c.longTerm;
        s.RnLongConcentrationAC = c.longTermAC;
        const QJsonObject o = LiveValuesJson(s, c.method);
        const std::pair<const char*, double> expected[] = {
            {"rn", c.rn}, {"rn_ac", c.rnAC}, {"rn_long", c.rnLong}, {"rn_long_ac", c.rnLongAC}};
        for (const auto& [key, value] : expected) {
            SCOPED_TRACE(key);
            ASSERT_TRUE(o.contains(QLatin1String(key)));
            if (value == kNull)
                EXPECT_TRUE(o.value(QLatin1String(key)).isNull());
            else
                EXPECT_EQ(o.value(QLatin1String(key)), QJsonValue(value));
        }
    }
}

}  // namespace
