// What the adapter's latency_timer attribute says.
#include "link/low_latency.h"

#include <gtest/gtest.h>

using namespace kestrel;

namespace {

TEST(LowLatency, ReadsTheTimerFromItsAttribute)
{
    struct Case {
        std::optional<QByteArray> text;  // nullopt: no such file
        int timerMs;
    };
    const Case cases[] = {
        {std::nullopt, -1},
        {QByteArray("16\n"), 16},
        {QByteArray("1\n"), 1},
        {QByteArray("255"), 255},
        {QByteArray(""), -1},
        {QByteArray("fast\n"), -1},
        {QByteArray("16 ms\n"), -1},
        {QByteArray("-3\n"), -1},
        {QByteArray("256\n"), -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseLatencyTimer(c.text), c.timerMs) << (c.text ? c.text->toStdString() : "(no file)");
}

}  // namespace
