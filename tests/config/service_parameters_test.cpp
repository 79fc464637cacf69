// The service parameters window Para against the simulated probe.
#include "config/probe_session.h"
#include "support/qt_printers.h"

#include "config/service_parameters.h"
#include "shell/string_table.h"

#include <gtest/gtest.h>

using namespace kestrel;
using namespace kestrel::test;

namespace {

// Action texts as the link status announces each command, compared through Sent().
const QString kWriteService = QStringLiteral("Writing of servis parameters");
const QString kReadService = QStringLiteral("Reading of servis parameters");

class ServiceParameters : public ::testing::Test {
protected:
    // LoggedIn is set on the simulated state before loading, so the loaded view's editEnabled
    // follows it.
    void Open(const QString& preset, bool loggedIn)
    {
        probe = ConnectedProbe(Preset(preset));
        ASSERT_TRUE(probe);
        probe->state.LoggedIn = loggedIn;
        LoadServiceParameters(probe->link, view);
        ASSERT_EQ(probe->state.CommandOk, 1);
        probe->frontend.linkStatusLines.clear();
    }
    // Queues one answer for the confirmation question before writing. A write that asks nothing
    // leaves that answer in the queue.
    ParameterWriteOutcome Write(bool answer = true)
    {
        probe->frontend.answers.enqueue(answer);
        return WriteServiceParameters(probe->link, view);
    }
    QStringList Sent() const { return SentActions(probe->frontend); }
    // Returns a reference into view, so assigning to it edits the field the write will take.
    QString& Field(ServiceField f) { return view.field(f); }

    std::unique_ptr<LinkFixture> probe;
    ServiceParametersView view;
};

// Without the login the fields still load, but Write returns NotAllowed, sends nothing and asks
// nothing. A later read still sends exactly one read command and restores the probe's 100.
TEST_F(ServiceParameters, WithoutTheLoginTheValuesAreShownButNotWritten)
{
    Open(QStringLiteral("kavor"), false);
    // The array's order is the ServiceField order. The values are what the kavor preset holds.
    EXPECT_EQ(view.fields, (std::array<QString, kServiceFieldCount>{
                               QStringLiteral("12"), QStringLiteral("45"), QStringLiteral("80"), QStringLiteral("1850"),
                               QStringLiteral("2100"), QStringLiteral("300"), QStringLiteral("100"), QStringLiteral("10")}));
    EXPECT_FALSE(view.editEnabled);
    EXPECT_FALSE(view.hvEnabled);  // KAVOR with firmware B03 has no HV switch

    Field(ServiceField::Amplifier) = QStringLiteral("50");
    EXPECT_EQ(Write().result, ParameterWriteResult::NotAllowed);
    EXPECT_TRUE(Sent().isEmpty());
    EXPECT_TRUE(probe->frontend.questions.isEmpty());

    ReadServiceParameters(probe->link, view);  // the read button still works
    EXPECT_EQ(Sent(), QStringList{kReadService});
    EXPECT_EQ(Field(ServiceField::Amplifier), QStringLiteral("100"));
}

// The range rules of the service block, seen in what the probe holds afterwards.
TEST_F(ServiceParameters, OutOfRangeValuesReachTheProbeAsTheBlockRulesSay)
{
    // Each out-of-range value below is still written. The reply then refills the field: amplifier
    // 0 reads back 100, offset 60 reads 10, CalFactorA 12345 reads 10000, Threshold2 101 reads
    // 100, and the empty CalFactorAC reads 0.
    Open(QStringLiteral("kavor"), true);
    EXPECT_TRUE(view.editEnabled);
    Field(ServiceField::Amplifier) = QStringLiteral("0");
    Field(ServiceField::Offset) = QStringLiteral("60");
    Field(ServiceField::CalFactorA) = QStringLiteral("12345");
    Field(ServiceField::Threshold2) = QStringLiteral("101");
    Field(ServiceField::CalFactorAC) = QStringLiteral("");

    const ParameterWriteOutcome outcome = Write();
    ASSERT_EQ(outcome.result, ParameterWriteResult::Written) << outcome.problem.toStdString();
    EXPECT_EQ(probe->frontend.questions.last(), QStringLiteral("kestrelGAUGE: ") + LocalText(71, 1));
    // One write command followed by one read, in that order; the read is what refills the fields.
    EXPECT_EQ(Sent(), (QStringList{kWriteService, kReadService}));
    // the fields were refilled from the probe's reply
    EXPECT_EQ(Field(ServiceField::Amplifier), QStringLiteral("100"));
    EXPECT_EQ(Field(ServiceField::Offset), QStringLiteral("10"));
    EXPECT_EQ(Field(ServiceField::CalFactorA), QStringLiteral("10000"));
    EXPECT_EQ(Field(ServiceField::Threshold2), QStringLiteral("100"));
    EXPECT_EQ(Field(ServiceField::CalFactorAC), QStringLiteral("0"));
}

TEST_F(ServiceParameters, AFieldBeyondItsVariableIsRefusedByNameAndNothingIsSent)
{
    // One value per case that does not fit its field. named is the expected start of the refusal
    // text: field name, control name in brackets, typed value.
    struct Case {
        ServiceField field;
        const char* typed;
        const char* named;
    };
    // 256 is one past a byte. 2147483648 is one past the largest signed 32-bit value. 99999999999
    // is past any 32-bit value.
    const Case cases[] = {
        {ServiceField::Threshold1, "256", "Threshold no. 1 (TextD1): 256"},
        {ServiceField::Amplifier, "300", "Amplification (TextZisk): 300"},
        {ServiceField::Offset, "999", "Offset (TextOfs): 999"},
        {ServiceField::CalFactorA, "2147483648", "Cal.F. A (TextKakoA): 2147483648"},
        {ServiceField::Limit, "99999999999", "Limit (TextLim): 99999999999"},
    };
    Open(QStringLiteral("kavor"), true);
    // Restoring this copy before each case leaves exactly one bad field per write.
    const ServiceParametersView loaded = view;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        view = loaded;
        Field(c.field) = QString::fromLatin1(c.typed);
        // Cleared per case, so each refusal must raise exactly one critical message, and its text
        // must equal outcome.problem.
        probe->frontend.messages.clear();
        const ParameterWriteOutcome outcome = Write();
        EXPECT_EQ(outcome.result, ParameterWriteResult::Refused);
        EXPECT_TRUE(outcome.problem.startsWith(QString::fromLatin1(c.named))) << outcome.problem.toStdString();
        ASSERT_EQ(probe->frontend.messages.size(), 1);
        EXPECT_EQ(probe->frontend.messages.first().text, outcome.problem);
        EXPECT_EQ(probe->frontend.messages.first().icon, MessageIcon::Critical);
        // A refused write asks nothing, so the answer Write queued is unused. Clearing it stops
        // answers piling up across the cases.
        probe->frontend.answers.clear();
    }
    // After all five refusals nothing was sent, nothing was asked, and the probe keeps its loaded
    // Amplifier 100 and Threshold1 12.
    EXPECT_TRUE(Sent().isEmpty());
    EXPECT_TRUE(probe->frontend.questions.isEmpty());
    EXPECT_EQ(probe->state.Amplifier, 100);
    EXPECT_EQ(probe->state.Threshold1, 12);
}

// Answering no gives Declined, and the probe's Amplifier stays 100.
TEST_F(ServiceParameters, AnsweredNoSendsNothing)
{
    Open(QStringLiteral("kavor"), true);
    Field(ServiceField::Amplifier) = QStringLiteral("50");
    EXPECT_EQ(Write(false).result, ParameterWriteResult::Declined);
    EXPECT_TRUE(Sent().isEmpty());
    EXPECT_EQ(probe->state.Amplifier, 100);
}

// On kavor9t the HV box is enabled. The test sets the simulated switch before each write and
// checks it afterwards, once Unchecked and once Checked.
TEST_F(ServiceParameters, TheHvTickBoxTravelsOnlyOnProbesWithTheSwitch)
{
    Open(QStringLiteral("kavor9t"), true);
    EXPECT_TRUE(view.hvEnabled);
    EXPECT_EQ(probe->state.HvSwitch, HvSwitchState::Checked);
    probe->state.HvSwitch = HvSwitchState::Unchecked;
    ASSERT_EQ(Write().result, ParameterWriteResult::Written);
    EXPECT_EQ(probe->state.HvSwitch, HvSwitchState::Unchecked);  // as the probe sent it back

    probe->state.HvSwitch = HvSwitchState::Checked;
    ASSERT_EQ(Write().result, ParameterWriteResult::Written);
    EXPECT_EQ(probe->state.HvSwitch, HvSwitchState::Checked);
}

// The simulated probe without a switch refuses a block that carries the letter.
TEST_F(ServiceParameters, AProbeWithoutTheSwitchGetsNoHvLetter)
{
    // On kavor hvEnabled is false. The write still succeeds with the simulated switch Checked, so
    // no HV letter went with the block.
    Open(QStringLiteral("kavor"), true);
    EXPECT_FALSE(view.hvEnabled);
    probe->state.HvSwitch = HvSwitchState::Checked;
    EXPECT_EQ(Write().result, ParameterWriteResult::Written);
}

// With second argument 1 the captions are LocalText entries plus a suffix; with 0 the Limit
// caption is the fixed text "Limit ". ServiceFieldControl gives the bracketed name seen in refusal
// texts.
TEST_F(ServiceParameters, CaptionsFollowTheStringTable)
{
    EXPECT_EQ(ServiceFieldCaption(ServiceField::Threshold3, 1), LocalText(20, 1) + QStringLiteral(" 3"));
    EXPECT_EQ(ServiceFieldCaption(ServiceField::CalFactorAC, 1), LocalText(21, 1) + QStringLiteral(" AC"));
    EXPECT_EQ(ServiceFieldCaption(ServiceField::Limit, 0), QStringLiteral("Limit "));
    EXPECT_EQ(ServiceFieldName(ServiceField::Amplifier, 1), QStringLiteral("Amplification"));
    EXPECT_EQ(ServiceFieldControl(ServiceField::CalFactorAC), QStringLiteral("TextKakoAC"));
}

}  // namespace
