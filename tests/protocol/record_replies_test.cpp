#include "reply_fixture.h"

#include "shell/text_helpers.h"

namespace kestrel::test {
namespace {

QByteArray Channels(int step)
{
    QByteArray channels;
    for (int i = 0; i < 96; ++i)
        channels.append(char((i * step) & 0xFF));
    return channels;
}

QString ChannelText(int step)
{
    QString text;
    for (int i = 0; i < 96; ++i)
        text += QStringLiteral("%1\t").arg((i * step) & 0xFF, 3, 10, QLatin1Char('0'));
    return text;
}

class RecordReplies : public ReplyTest {
protected:
    // A 19200 record: concentration 250 with the given method byte.
    void slowRecord(uint8_t method)
    {
        useProbe(19200, "KAVOR");
        startReply("Z");
        put(4, Be(7200, 4) + Be(250, 4) + "\xFD" + Be(40, 1));
        put(14, Be(1, 4) + Be(2, 4) + Be(3, 4) + Be(4, 4) + Be(9, 1) + Be(method, 1));
        parse("Z");
    }
};

TEST_F(RecordReplies, SlowRecordPlacesTheConcentrationByMethod)
{
    struct Case {
        uint8_t method;
        float ARn;
        float ACRn;
    };
    for (const Case& c : {Case{0, 250, 0}, Case{1, 0, 250}, Case{7, 250, 0}}) {
        state.LastRecord.ARn = state.LastRecord.ACRn = 99;
        slowRecord(c.method);
        EXPECT_EQ(state.LastRecord.ARn, c.ARn) << int(c.method);
        EXPECT_EQ(state.LastRecord.ACRn, c.ACRn) << int(c.method);
        EXPECT_EQ(state.LastRecord.Alg, c.method);
    }
}

TEST_F(RecordReplies, SlowRecordFieldsAndConsole)
{
    slowRecord(1);
    const ProbeRecord expected{7200, 0, 250, -3, 40, {1, 2, 3, 4}, 9, 1};
    EXPECT_EQ(state.LastRecord, expected);
    EXPECT_EQ(state.ProbeTime, 7200);
    EXPECT_EQ(state.CommandOk, 1);
    EXPECT_EQ(frontend.console, "\r\nDate & Time = " + FormatProbeTimeMinutes(7200)
                                    + "\r\nARn = 0\r\nT = -3\r\nH = 40\r\nN1 = 1\r\nN2 = 2\r\nN3 = 3\r\nN4 = 4"
                                      "\r\nHV = 9\r\nAlg = 1");
}

TEST_F(RecordReplies, SingleFastRecordFillsBlockElementAndLastRecord)
{
    useProbe(115200, "KAVOR9T");
    state.RecordBlock[1].ARn = 5;
    startReply("Z");
    put(5, Be(3600, 4) + "\x15" + Be(55, 1) + Be(300, 4) + Be(0xFFFFFFFF, 4));
    put(19, Be(11, 4) + Be(12, 4) + Be(13, 4) + Be(14, 4) + Be(1, 1));
    parse("Z");

    const ProbeRecord expected{3600, 300, 2147483647.0f, 21, 55, {11, 12, 13, 14}, 1, 0};
    EXPECT_EQ(state.RecordBlock[0], expected);
    EXPECT_EQ(state.LastRecord, expected);
    EXPECT_EQ(state.RecordBlock[1], ProbeRecord{});
    EXPECT_EQ(frontend.console, "\r\nRecord No.:1\r\nDate & Time = " + FormatProbeTime(3600)
                                    + "\r\nT = 21\r\nH = 55\r\nARn = 300\r\nACRn = 2147483648"  // 2147483647 held in a float
                                      "\r\nN1 = 11\r\nN2 = 12\r\nN3 = 13\r\nN4 = 14\r\nHV = 1\r\n"
                                    + QString::fromLatin1(reply));
}

TEST_F(RecordReplies, SdBlockReadsSixteenRecords)
{
    useProbe(115200, "MELTIKA");
    state.BlockNumber = 2;
    state.LastRecord.ARn = 77;
    startReply("Z");
    ASSERT_EQ(reply.size(), 516);
    for (int k = 0; k < 16; ++k) {
        const int p = 5 + 31 * k;
        put(p, Be(1000 * (k + 1), 4) + Be(k, 1));
        put(p + 26, Be(100 + k, 4));
    }
    put(5 + 31 + 4, "\xFE");
    parse("Z");

    EXPECT_EQ(state.CommandOk, 1);
    EXPECT_EQ(state.RecordBlock[1].T, -2);
    EXPECT_EQ(state.RecordBlock[15].time, 16000);
    EXPECT_EQ(state.RecordBlock[15].N[3], 115);
    EXPECT_EQ(state.ProbeTime, 16000);
    EXPECT_EQ(state.LastRecord.ARn, 77);
    EXPECT_TRUE(frontend.console.contains("\r\nRecord No.:16\r\nDate & Time = " + FormatProbeTime(16000)));
    EXPECT_TRUE(frontend.console.endsWith("\r\nHV = 0\r\n" + QString::fromLatin1(reply)));
}

// A time past the probe clock's signed seconds (erased flash, a record cut
// short) is the item's raw time, flagged; the fields after it are read as
// ever. (The clock's own time, T and D, still fails beyond them.)
TEST_F(RecordReplies, ItemTimesBeyondTheClockAreKeptRawAndFlagged)
{
    struct Form {
        int32_t baud;
        const char* code;
        const char* command;
        int timeAt;  // of the item looked at; the next field follows it
        float block;
        int slot;    // element of the block array; -1: LastRecord / LastSpectrum
    };
    const Form forms[] = {
        {19200, "KAVOR", "Z", 4, 0, -1},
        {115200, "KAVOR9T", "Z", 5, 0, 0},
        {115200, "MELTIKA", "Z", 5 + 31 * 7, 3, 7},
        {19200, "KAVOR", "S", 4, 0, -1},
        {115200, "Zimov", "S", 5, 0, -1},
        {115200, "PELIX_W", "S", 5 + 102 * 4, 2, 4},
    };
    for (const Form& form : forms) {
        for (const qint64 raw : {qint64(0xFFFFFFFF), qint64(0xFFFF1234), qint64(0x80000000), qint64(0x7FFFFFFF)}) {
            SCOPED_TRACE(std::string(form.code) + " " + form.command + " " + std::to_string(raw));
            state = ApplicationState();
            useProbe(form.baud, form.code);
            state.BlockNumber = form.block;
            const QString command = QString::fromLatin1(form.command);
            const bool records = command == QLatin1String("Z");
            startReply(command);
            // The next field: T at 19200 (a byte), T or the measuring time at 115200.
            put(form.timeAt, Be(raw, 4) + (records && form.baud == 19200 ? Be(250, 4) : QByteArray()) + Be(21, records ? 1 : 2));
            parse(command);
            EXPECT_EQ(state.CommandOk, 1);
            if (records) {
                const ProbeRecord& record = form.slot < 0 ? state.LastRecord : state.RecordBlock[form.slot];
                EXPECT_EQ(record.time, double(raw));
                EXPECT_EQ(record.timeInvalid, raw > 0x7FFFFFFF);
                EXPECT_EQ(record.T, 21);
            } else {
                const ProbeSpectrum& spectrum = form.slot < 0 ? state.LastSpectrum : state.SpectrumBlock[form.slot];
                EXPECT_EQ(spectrum.time, double(raw));
                EXPECT_EQ(spectrum.timeInvalid, raw > 0x7FFFFFFF);
                EXPECT_EQ(spectrum.measuringTime, 21);
            }
        }
    }
}

class SpectrumReplies : public ReplyTest {};

TEST_F(SpectrumReplies, SlowSpectrumFoldsTheMeasuringTime)
{
    useProbe(19200, "KAVOR");
    startReply("S");
    ASSERT_EQ(reply.size(), 107);
    put(4, Be(500, 4) + Be(40000, 2) + Channels(3));
    parse("S");

    EXPECT_EQ(state.LastSpectrum.time, 500);
    EXPECT_EQ(state.LastSpectrum.measuringTime, -25535);
    EXPECT_EQ(state.SpectrumDuration, 40000);
    EXPECT_EQ(state.LastSpectrum.channels[95], 285 & 0xFF);
    EXPECT_EQ(state.ProbeTime, 500);
    EXPECT_EQ(frontend.console, "\r\nDate & Time = " + FormatProbeTimeMinutes(500)
                                    + "\r\nTime of meas. = 40000 (s)\r\nSpectrum : " + ChannelText(3));
}

TEST_F(SpectrumReplies, MeasuringTimeFoldBoundaries)
{
    useProbe(115200, "Zimov");
    for (const auto& [seconds, folded] : {std::pair{32767, 32767}, {32768, -32767}, {65535, 0}}) {
        startReply("S");
        put(5, Be(1, 4) + Be(seconds, 2));
        parse("S");
        EXPECT_EQ(state.LastSpectrum.measuringTime, folded) << seconds;
        EXPECT_EQ(state.SpectrumDuration, seconds);
    }
}

TEST_F(SpectrumReplies, SingleFastSpectrumHasNoChannelLine)
{
    useProbe(115200, "TORVEN");
    startReply("S");
    put(5, Be(600, 4) + Be(120, 2) + Channels(1));
    parse("S");
    EXPECT_EQ(state.LastSpectrum.channels[10], 10);
    EXPECT_EQ(frontend.console, "\r\nDate & Time = " + FormatProbeTimeMinutes(600) + "\r\nTime of meas. = 120 (s)");
}

TEST_F(SpectrumReplies, BlockZeroUpdatesOnlyTheLiveChannels)
{
    useProbe(115200, "MELTIKA");
    state.BlockNumber = 0;
    state.LastSpectrum.time = 77;
    state.LastSpectrum.measuringTime = 5;
    state.SpectrumBlock[2].time = 9;
    startReply("S");
    ASSERT_EQ(reply.size(), 107);
    put(5, Be(900, 4) + Be(40000, 2) + Channels(2));
    parse("S");

    EXPECT_EQ(state.LastSpectrum.time, 77);
    EXPECT_EQ(state.LastSpectrum.measuringTime, 5);
    EXPECT_EQ(state.LastSpectrum.channels[40], 80);
    EXPECT_EQ(state.SpectrumBlock[0].time, 900);
    EXPECT_EQ(state.SpectrumBlock[0].measuringTime, -25535);
    EXPECT_EQ(state.SpectrumBlock[0].channels, state.LastSpectrum.channels);
    EXPECT_EQ(state.SpectrumBlock[2], ProbeSpectrum{});
    EXPECT_EQ(state.SpectrumDuration, 40000);
    EXPECT_EQ(frontend.console, "\r\nDate & Time = " + FormatProbeTime(900) + "\r\nTime of meas. = 40000");
}

TEST_F(SpectrumReplies, StoredBlockReadsFiveSpectra)
{
    useProbe(115200, "PELIX_W");
    state.BlockNumber = 2;
    state.SpectrumDuration = 33;
    state.LastSpectrum.channels[0] = 1;
    startReply("S");
    ASSERT_EQ(reply.size(), 516);
    for (int k = 0; k < 5; ++k)
        put(5 + 102 * k, Be(100 * (k + 1), 4) + Be(60 * k, 2) + Channels(k + 1));
    parse("S");

    EXPECT_EQ(state.CommandOk, 1);
    EXPECT_EQ(state.SpectrumBlock[4].time, 500);
    EXPECT_EQ(state.SpectrumBlock[4].measuringTime, 240);
    EXPECT_EQ(state.SpectrumBlock[4].channels[95], (95 * 5) & 0xFF);
    EXPECT_EQ(state.ProbeTime, 500);
    EXPECT_EQ(state.SpectrumDuration, 33);
    EXPECT_EQ(state.LastSpectrum.channels[0], 1);
    EXPECT_EQ(frontend.console.count("\r\nDate & Time = "), 5);
    EXPECT_TRUE(frontend.console.endsWith("\r\nDate & Time = " + FormatProbeTime(500)));
}

}  // namespace
}  // namespace kestrel::test
