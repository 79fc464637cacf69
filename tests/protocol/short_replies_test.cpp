// Replies are outside input: whatever their length, parsing never reads past
// them, and a reply too short for its layout is a failed command.

#include "reply_fixture.h"

namespace kestrel::test {
namespace {

struct ProbeSetup {
    int32_t baud;
    const char* model;
    const char* version;
    bool hvSwitch;
    float blockNumber;
};

const ProbeSetup kSetups[] = {
    {19200, "KAVOR", "A01", false, 0},    {115200, "KAVOR9T", "B13", true, 0},
    {115200, "TORVEN", "B12", true, 0},   {115200, "MELTIKA", "A05", true, 0},
    {115200, "PELIX_W", "A05", true, 3},
};

const QStringList kDataCodes{"C", "V", "D", "T", "Z", "S", "W", "U"};

class ShortReplies : public ReplyTest {
protected:
    void setUp(const ProbeSetup& setup)
    {
        useProbe(setup.baud, setup.model, setup.version);
        state.HasHvSwitch = setup.hvSwitch;
        state.BlockNumber = setup.blockNumber;
    }
};

TEST_F(ShortReplies, EveryCodeFailsOnceAndNeverReadsPastTheReply)
{
    for (const ProbeSetup& setup : kSetups) {
        for (const QString& code : CommandCodes()) {
            for (int size : {0, 1, 6}) {
                setUp(setup);
                reply = (QByteArray("@\x00\x05", 3) + code.toLatin1() + QByteArray(30, '\x7F')).left(size);
                parse(code);
                const std::string what = code.toStdString() + " " + setup.model + " size " + std::to_string(size);
                if (!kDataCodes.contains(code))
                    continue;
                EXPECT_EQ(state.CommandOk, 0) << what;
                EXPECT_EQ(frontend.console.count("Reply too short"), 1) << what;
            }
        }
    }
}

TEST_F(ShortReplies, ReplyBytesShorterThanTheTextAreNeverOverrun)
{
    for (const ProbeSetup& setup : kSetups) {
        for (const QString& code : kDataCodes) {
            setUp(setup);
            startReply(code);
            state.ReplyText = reply;
            state.ReplyBytes = QVector<int32_t>(3, 0x40);
            state.CommandOk = 1;
            frontend.console.clear();
            ParseReply(code, state, frontend);
            EXPECT_EQ(state.CommandOk, 0) << code.toStdString() << " " << setup.model;
        }
    }
}

TEST_F(ShortReplies, FieldsBeforeTheEndAreStillParsed)
{
    useProbe(19200, "KAVOR");
    startReply("D");
    put(4, Be(61, 2));
    put(10, "\xF6");
    reply.truncate(20);
    parse("D");
    EXPECT_EQ(state.CommandOk, 0);
    EXPECT_EQ(state.RnMeasureTime, 61);
    EXPECT_EQ(state.Temperature, -10);
    EXPECT_TRUE(frontend.console.startsWith("\r\nReply too short: "));
    EXPECT_TRUE(frontend.console.contains("\r\nT_meas_Rn = 00:01:01"));
}

}  // namespace
}  // namespace kestrel::test
