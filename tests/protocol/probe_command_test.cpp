// The command transaction over the real serial stack against the simulated probe.
#include "support/link_fixture.h"

#include "protocol/models.h"
#include "shell/text_helpers.h"

#include <QDateTime>
#include <QTimer>
#include <gtest/gtest.h>

using namespace kestrel;
using namespace kestrel::test;

namespace {

struct PresetCase {
    const char* preset;
    int32_t baud;
    const char* model;
};

const PresetCase kPresets[] = {
    {"kavor", 19200, "KAVOR"},       {"kavor9t", 115200, "KAVOR9T"},  {"torven-gps", 115200, "TORVEN"},
    {"zimov", 115200, "Zimov"},      {"meltika-sd", 115200, "MELTIKA"}, {"pelix-sd", 115200, "PELIX_W"},
};

void PrintTo(const PresetCase& c, std::ostream* os)
{
    *os << c.preset;
}

class EveryPreset : public ::testing::TestWithParam<PresetCase> {};

int Count(const QString& text, const QString& what)
{
    return static_cast<int>(text.count(what));
}

TEST_P(EveryPreset, IsFoundAtItsSpeedAndAnswersEveryCommand)
{
    const PresetCase c = GetParam();
    LinkFixture f(Preset(QString::fromLatin1(c.preset), {QStringLiteral("--records"), QStringLiteral("40"),
                                                          QStringLiteral("--spectra"), QStringLiteral("12")}));
    ASSERT_TRUE(f.sim.started());
    ASSERT_TRUE(f.Detect());
    EXPECT_EQ(f.state.BaudRate, c.baud);
    EXPECT_EQ(f.state.ComPort, 1);
    EXPECT_TRUE(f.state.DeviceCode.contains(QLatin1String(c.model))) << f.state.DeviceCode.toStdString();
    // at the wrong speed the probe keeps quiet: 115200 probes cost two silent tries first
    EXPECT_EQ(Count(f.frontend.console, QStringLiteral("Code of device.")), c.baud == 19200 ? 1 : 3);
    EXPECT_EQ(Count(f.frontend.console, QStringLiteral("CRC Ok!")), 1);

    for (const char* code : {"V", "D", "T", "W", "U"})
        EXPECT_TRUE(f.Send(QString::fromLatin1(code))) << code << " " << f.state.ReplyText.toStdString();
    EXPECT_EQ(f.state.RecordCount, 40);
    EXPECT_EQ(f.state.SpectrumCount, 12);

    // The reply carries the items it brought: one, or an SD card's block.
    f.state.RecordNumber = 2;
    f.state.SpectrumNumber = 2;
    f.state.BlockNumber = 1;
    const bool blocks = ModelOf(f.state).sdBlocks;
    const ProbeReply records = f.link.ProbeCommand(QStringLiteral("Z"));
    ASSERT_TRUE(records.Ok()) << f.state.ReplyText.toStdString();
    ASSERT_EQ(records.items.records.size(), blocks ? 16 : 1);
    EXPECT_TRUE(records.items.spectra.isEmpty());
    EXPECT_EQ(records.items.records.front(), blocks || c.baud == 115200 ? f.state.RecordBlock[0] : f.state.LastRecord);
    EXPECT_GT(records.items.records.front().time, 0);
    const ProbeReply spectra = f.link.ProbeCommand(QStringLiteral("S"));
    ASSERT_TRUE(spectra.Ok()) << f.state.ReplyText.toStdString();
    ASSERT_EQ(spectra.items.spectra.size(), blocks ? 5 : 1);
    EXPECT_EQ(spectra.items.spectra.front(), blocks ? f.state.SpectrumBlock[0] : f.state.LastSpectrum);
    EXPECT_TRUE(f.link.ProbeCommand(QStringLiteral("D")).items.records.isEmpty());

    // writes go back as read; the clock takes the PC's time
    EXPECT_TRUE(f.Send(QStringLiteral("w")));
    EXPECT_TRUE(f.Send(QStringLiteral("u")));
    f.state.RealTimeText = FormatProbeTime(DateTimeToProbeTime(QDateTime::currentDateTime()));
    EXPECT_TRUE(f.Send(QStringLiteral("t"))) << f.state.ReplyText.toStdString();
    f.state.NewProbeSerial = "NEW123";
    EXPECT_TRUE(f.Send(QStringLiteral("v")));
    EXPECT_TRUE(f.Send(QStringLiteral("V")));
    EXPECT_EQ(TrimTrailingNuls(f.state.ProbeSerial), QByteArray("NEW123"));

    EXPECT_TRUE(f.Send(QStringLiteral("NZ")));
    EXPECT_TRUE(f.Send(QStringLiteral("D")));
    EXPECT_EQ(f.state.RecordCount, 0);
    EXPECT_EQ(f.state.SpectrumCount, 12);
    for (const char* code : {"NS", "NI", "NV", "NT"})
        EXPECT_TRUE(f.Send(QString::fromLatin1(code))) << code;
    EXPECT_TRUE(f.Send(QStringLiteral("D")));
    EXPECT_EQ(f.state.SpectrumCount, 0);

    EXPECT_TRUE(f.Send(QStringLiteral("B")));
    f.state.ProgramSection = QByteArray(2, '\0') + QByteArray(128, '\x5a');
    EXPECT_TRUE(f.Send(QStringLiteral("P")));
    EXPECT_TRUE(f.Send(QStringLiteral("R")));
    EXPECT_TRUE(f.Send(QStringLiteral("C")));
}

INSTANTIATE_TEST_SUITE_P(Presets, EveryPreset, ::testing::ValuesIn(kPresets),
                         [](const auto& info) {
                             QString name = QString::fromLatin1(info.param.preset);
                             return name.remove(QLatin1Char('-')).toStdString();
                         });

class Transaction : public ::testing::Test {
protected:
    void Start(const char* preset)
    {
        f = std::make_unique<LinkFixture>(Preset(QString::fromLatin1(preset)));
        ASSERT_TRUE(f->sim.started());
        ASSERT_TRUE(f->Detect());
    }
    void Inject(const QString& line)
    {
        QString reply;
        ASSERT_TRUE(f->sim.control(line, &reply)) << reply.toStdString();
    }
    std::unique_ptr<LinkFixture> f;
};

TEST_F(Transaction, SilentProbeOutcomesFollowTheExpectedLength)
{
    Start("meltika-sd");
    // D expects 66 bytes: the timeout text is far shorter
    Inject(QStringLiteral("fault noreply D"));
    EXPECT_FALSE(f->Send(QStringLiteral("D")));
    EXPECT_EQ(f->state.ReplyText, QByteArray("Error - NO answer"));
    EXPECT_EQ(f->frontend.mainStatus(), QStringLiteral("Error - NO answer"));
    EXPECT_TRUE(f->frontend.console.contains(QStringLiteral("ERR-timeout")));

    // U expects 11 bytes, exactly the length of "ERR-timeout"
    Inject(QStringLiteral("fault noreply U"));
    EXPECT_FALSE(f->Send(QStringLiteral("U")));
    EXPECT_EQ(f->state.ReplyText, QByteArray("ERR-Bad command"));
    EXPECT_TRUE(f->frontend.messages.isEmpty());  // not a block read: no SD message

    // u expects 5: the call ends silently with the timeout text
    f->frontend.mainStatusLines.clear();
    Inject(QStringLiteral("fault noreply u"));
    EXPECT_FALSE(f->Send(QStringLiteral("u")));
    EXPECT_EQ(f->state.ReplyText, QByteArray("ERR-timeout"));
    EXPECT_FALSE(f->frontend.mainStatusLines.join(QLatin1Char('|')).contains(QStringLiteral("NO answer")));

    // and the link is fine afterwards
    EXPECT_TRUE(f->Send(QStringLiteral("D")));
}

// What each exchange came to is the value it returns, whatever texts it
// leaves for the screens.
TEST_F(Transaction, EachOutcomeReturnsItsStatus)
{
    struct Case {
        const char* preset;
        const char* fault;  // injected before the command; none when empty
        const char* code;
        ReplyStatus status;
    };
    const Case cases[] = {
        {"meltika-sd", "", "D", ReplyStatus::Ok},
        {"meltika-sd", "noreply", "D", ReplyStatus::Timeout},
        {"meltika-sd", "noreply", "U", ReplyStatus::Timeout},  // filled to length by the timeout text
        {"kavor9t", "partial", "D", ReplyStatus::Timeout},
        {"kavor", "badcheck", "V", ReplyStatus::BadCheck},
        {"zimov", "badcheck", "D", ReplyStatus::BadCheck},  // even though the search after it finds the probe
        {"zimov", "extra", "V", ReplyStatus::Dropped},
        {"meltika-sd", "vanish", "D", ReplyStatus::PortFailure},
        {"kavor", "", "Q", ReplyStatus::NotSent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.preset) + ' ' + c.fault + ' ' + c.code);
        Start(c.preset);
        if (*c.fault)
            Inject(QStringLiteral("fault %1 %2").arg(QLatin1String(c.fault), QLatin1String(c.code)));
        const ProbeReply reply = f->link.ProbeCommand(QString::fromLatin1(c.code));
        EXPECT_EQ(int(reply.status), int(c.status)) << reply.Problem().toStdString();
        EXPECT_EQ(reply.Ok(), f->state.CommandOk == 1);
        EXPECT_EQ(int(f->link.LastReply().status), int(reply.status));
        EXPECT_EQ(reply.body.isEmpty(), !reply.Ok());
        if (reply.Ok()) {
            EXPECT_EQ(reply.body, f->state.ReplyText);
        }
    }
    // A port that cannot be opened fails the port, and says nothing was read.
    Start("kavor");
    f->directory.addExplicitPath(QStringLiteral("/dev/kestrel-missing"));
    f->state.ComPort = 2;
    EXPECT_EQ(int(f->link.ProbeCommand(QStringLiteral("V")).status), int(ReplyStatus::PortFailure));
}

TEST_F(Transaction, DeletionsWaitNineSeconds)
{
    Start("kavor");
    f->link.ProbeCommand(QStringLiteral("NZ"));
    EXPECT_EQ(f->state.ReplyTimeoutMs, 9000);
    f->link.ProbeCommand(QStringLiteral("V"));
    EXPECT_EQ(f->state.ReplyTimeoutMs, 900);
}

TEST_F(Transaction, BadChecksumAt115200SearchesAgain)
{
    Start("zimov");
    Inject(QStringLiteral("fault badcheck D"));
    f->frontend.console.clear();
    EXPECT_FALSE(f->Send(QStringLiteral("D")));
    EXPECT_EQ(f->state.ReplyText, QByteArray("Error CRC"));
    EXPECT_EQ(f->state.CommandOk, 0);
    // the search ran (it empties the console and lists the port) and found the probe again
    EXPECT_TRUE(f->frontend.console.contains(QStringLiteral("Com Port 1 Exists")));
    EXPECT_EQ(f->state.ProbeFound, 1);
    EXPECT_TRUE(f->Send(QStringLiteral("D")));
}

TEST_F(Transaction, BadCrcAt19200AndBadSumOnPDoNotSearch)
{
    Start("kavor");
    Inject(QStringLiteral("fault badcheck V"));
    f->frontend.console.clear();
    EXPECT_FALSE(f->Send(QStringLiteral("V")));
    EXPECT_EQ(f->state.ReplyText, QByteArray("Error CRC"));
    EXPECT_TRUE(f->frontend.mainStatus().endsWith(QStringLiteral(" > Error CRC")));
    EXPECT_FALSE(f->frontend.console.contains(QStringLiteral("Exists")));

    f = nullptr;
    Start("meltika-sd");
    ASSERT_TRUE(f->Send(QStringLiteral("B")));
    Inject(QStringLiteral("fault badcheck P"));
    f->state.ProgramSection = QByteArray(130, '\x01');
    f->frontend.console.clear();
    EXPECT_FALSE(f->Send(QStringLiteral("P")));
    EXPECT_EQ(f->state.ReplyText, QByteArray("Error CRC"));
    EXPECT_FALSE(f->frontend.console.contains(QStringLiteral("Exists")));
}

TEST_F(Transaction, StrayBytesBeforeTheFrameAreCutAt115200)
{
    Start("torven-gps");
    Inject(QStringLiteral("fault stray D"));
    EXPECT_TRUE(f->Send(QStringLiteral("D"))) << f->state.ReplyText.toStdString();
    EXPECT_EQ(f->state.ReplyBytes[1], '@');
}

TEST_F(Transaction, SplitRepliesAreCollected)
{
    for (const char* preset : {"kavor", "pelix-sd"}) {
        Start(preset);
        Inject(QStringLiteral("fault split D"));
        EXPECT_TRUE(f->Send(QStringLiteral("D"))) << preset;
        f->state.BlockNumber = 1;
        f->state.RecordNumber = 1;
        Inject(QStringLiteral("fault split Z"));
        EXPECT_TRUE(f->Send(QStringLiteral("Z"))) << preset;
    }
}

TEST_F(Transaction, ExtraBytesAfterTheReplyFailSilently)
{
    Start("zimov");
    Inject(QStringLiteral("fault extra V"));
    f->frontend.mainStatusLines.clear();
    EXPECT_FALSE(f->Send(QStringLiteral("V")));
    EXPECT_NE(f->state.ReplyText, QByteArray("Error - NO answer"));
    EXPECT_NE(f->state.ReplyText, QByteArray("Error CRC"));
}

TEST_F(Transaction, PartialReplyIsNoAnswer)
{
    Start("kavor9t");
    Inject(QStringLiteral("fault partial D"));
    EXPECT_FALSE(f->Send(QStringLiteral("D")));
    EXPECT_EQ(f->state.ReplyText, QByteArray("Error - NO answer"));
}

TEST_F(Transaction, VanishedProbeEndsTheCommandAndTheSearch)
{
    Start("meltika-sd");
    Inject(QStringLiteral("fault vanish D"));
    EXPECT_FALSE(f->Send(QStringLiteral("D")));
    EXPECT_EQ(f->state.CommandOk, 0);
    EXPECT_FALSE(f->Send(QStringLiteral("V")));
    EXPECT_FALSE(f->Detect());
    EXPECT_EQ(f->state.ProbeFound, 0);
}

TEST_F(Transaction, OpenFailureLeavesErr2AndForcesAReopen)
{
    Start("kavor");
    f->directory.addExplicitPath(QStringLiteral("/dev/kestrel-missing"));
    f->state.ComPort = 2;
    f->frontend.console.clear();
    EXPECT_FALSE(f->Send(QStringLiteral("V")));
    EXPECT_EQ(f->state.ReplyText, QByteArray("ERR2"));
    EXPECT_EQ(f->state.OpenComPort, 0);
    EXPECT_TRUE(f->frontend.console.contains(QStringLiteral("COM2 Open Error: Error (2): CommOpen (CreateFile) - ")));
    f->state.ComPort = 1;
    EXPECT_TRUE(f->Send(QStringLiteral("V")));
    EXPECT_TRUE(f->frontend.console.contains(QStringLiteral("COM1 Open ")));
}

TEST_F(Transaction, SecondExchangeWhileOneIsInFlightIsRefusedAtOnce)
{
    Start("kavor");
    Inject(QStringLiteral("fault noreply D"));
    int nestedOk = -1;
    QString nestedStatus;
    // fires while D waits for the reply that never comes
    QTimer::singleShot(50, [&] {
        f->link.ProbeCommand(QStringLiteral("V"));
        nestedOk = f->state.CommandOk;
        nestedStatus = f->frontend.mainStatus();
    });
    EXPECT_FALSE(f->Send(QStringLiteral("D")));
    EXPECT_EQ(nestedOk, 0);
    EXPECT_TRUE(nestedStatus.contains(QStringLiteral("busy"))) << nestedStatus.toStdString();
    // the in-flight command kept its own outcome
    EXPECT_EQ(f->state.ReplyText, QByteArray("Error - NO answer"));
    EXPECT_TRUE(f->Send(QStringLiteral("V")));
}

TEST_F(Transaction, AnnouncesEveryStep)
{
    Start("kavor");
    f->frontend.linkStatusLines.clear();
    f->frontend.console.clear();
    ASSERT_TRUE(f->Send(QStringLiteral("C")));
    EXPECT_EQ(f->frontend.linkStatusLines.value(0), QStringLiteral("Send to COM 1 > Code of device."));
    EXPECT_EQ(f->frontend.linkStatusLines.value(1), QStringLiteral("Write Ok."));
    EXPECT_TRUE(f->frontend.console.startsWith(QStringLiteral("Code of device.\r\n")));
    EXPECT_TRUE(f->frontend.console.contains(QStringLiteral("\r\nCRC Ok!")));
    EXPECT_TRUE(f->frontend.mainStatus().startsWith(QStringLiteral("Code : ")));
}

}  // namespace

namespace {

TEST(TransactionSdCard, BlockReadEndingInBadCommandMarksTheCardUnreadable)
{
    LinkFixture f(Preset(QStringLiteral("meltika-sd")));
    ASSERT_TRUE(f.Detect());
    f.state.BlockNumber = 1;
    f.state.SdCardReadable = 1;
    QString reply;
    ASSERT_TRUE(f.sim.control(QStringLiteral("fault badcmd Z"), &reply));
    EXPECT_FALSE(f.Send(QStringLiteral("Z")));
    EXPECT_EQ(f.state.ReplyText, QByteArray("ERR-Bad command"));
    EXPECT_EQ(f.state.SdCardReadable, 0);
    ASSERT_EQ(f.frontend.messages.size(), 1);
    EXPECT_EQ(f.frontend.messages.first().text, QStringLiteral("The SD card cannot be read, please turn ON the probe to read."));
    EXPECT_EQ(f.frontend.messages.first().icon, MessageIcon::Critical);

    // block 0 (the live spectrum) is no block read: no message
    f.state.BlockNumber = 0;
    ASSERT_TRUE(f.sim.control(QStringLiteral("fault badcmd S"), &reply));
    EXPECT_FALSE(f.Send(QStringLiteral("S")));
    EXPECT_EQ(f.state.ReplyText, QByteArray("ERR-Bad command"));
    EXPECT_EQ(f.frontend.messages.size(), 1);
}

}  // namespace
