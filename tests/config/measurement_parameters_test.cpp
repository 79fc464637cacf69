// The measurement parameters window Uziv against the simulated probe.
#include "config/probe_session.h"
#include "support/qt_printers.h"

#include "config/measurement_parameters.h"

#include <gtest/gtest.h>

using namespace kestrel;
using namespace kestrel::test;

namespace {

class MeasurementParameters : public ::testing::Test {
protected:
    // Connects to the named preset, reads the parameters into the test's view and requires
    // CommandOk to be 1. It then clears linkStatusLines so SentActions later sees only what the
    // test body sends. An ASSERT failing here returns from Open alone, not from the calling test.
    void Open(const QString& preset = QStringLiteral("torven-gps"))
    {
        probe = ConnectedProbe(Preset(preset));
        ASSERT_TRUE(probe);
        ReadMeasurementParameters(probe->link, view);
        ASSERT_EQ(probe->state.CommandOk, 1);
        probe->frontend.linkStatusLines.clear();
    }
    // What the probe holds, read into a fresh window.
    MeasurementParametersView Reread()
    {
        // A new view, so nothing left in the test's own view can pass for a value the probe
        // returned.
        MeasurementParametersView fresh;
        ReadMeasurementParameters(probe->link, fresh);
        return fresh;
    }

    std::unique_ptr<LinkFixture> probe;
    MeasurementParametersView view;
};

TEST_F(MeasurementParameters, LoadFillsTheFields)
{
    Open();
    EXPECT_EQ(view.limitText, QStringLiteral("300"));
    EXPECT_EQ(view.recordText, QStringLiteral("60"));
    EXPECT_EQ(view.spectrumText, QStringLiteral("60"));
    EXPECT_TRUE(view.optionA);
    EXPECT_FALSE(view.optionAC);
    EXPECT_EQ(view.timeZoneText, QStringLiteral("0"));
}

// The write limits the fields itself and asks no question. A record of 255 becomes 250 and a
// spectrum of 800 becomes 720. The empty limit reaches the probe as 0.
TEST_F(MeasurementParameters, WriteAppliesItsOwnLimitsWithoutAsking)
{
    Open();
    view.limitText.clear();
    view.recordText = QStringLiteral("255");
    view.spectrumText = QStringLiteral("800");
    // With optionA cleared the probe stores AC, as held.optionAC shows after the reread.
    view.optionA = false;  // neither option: AC
    view.timeZoneText = QStringLiteral("14");
    const ParameterWriteOutcome outcome = WriteMeasurementParameters(probe->link, view);
    ASSERT_EQ(outcome.result, ParameterWriteResult::Written) << outcome.problem.toStdString();
    EXPECT_TRUE(probe->frontend.questions.isEmpty());
    // The view's own fields are rewritten with the limited values, not only the bytes sent.
    EXPECT_EQ(view.recordText, QStringLiteral("250"));
    EXPECT_EQ(view.spectrumText, QStringLiteral("720"));

    const MeasurementParametersView held = Reread();
    EXPECT_EQ(held.limitText, QStringLiteral("0"));
    EXPECT_EQ(held.recordText, QStringLiteral("250"));
    EXPECT_EQ(held.spectrumText, QStringLiteral("720"));
    EXPECT_TRUE(held.optionAC);
    EXPECT_EQ(held.timeZoneText, QStringLiteral("14"));
}

// 30 and 255 read back as typed. The text GMT is not a number and is written as 0, which is why
// expected is computed per entry.
TEST_F(MeasurementParameters, TimeZoneIsAnyByte)
{
    Open();
    for (const char* typed : {"30", "255", "GMT"}) {
        view.timeZoneText = QString::fromLatin1(typed);
        ASSERT_EQ(WriteMeasurementParameters(probe->link, view).result, ParameterWriteResult::Written) << typed;
        const QString expected = QString::fromLatin1(typed) == QLatin1String("GMT") ? QStringLiteral("0") : QString::fromLatin1(typed);
        EXPECT_EQ(Reread().timeZoneText, expected) << typed;
    }
}

// The time zone check runs before any limiting: recordText stays 255 instead of becoming 250. The
// probe's RecordPeriod keeps its loaded 60.
TEST_F(MeasurementParameters, ATimeZoneAboveAByteIsRefusedByNameAndNothingIsSent)
{
    Open();
    view.timeZoneText = QStringLiteral("256");
    view.recordText = QStringLiteral("255");
    const ParameterWriteOutcome outcome = WriteMeasurementParameters(probe->link, view);
    EXPECT_EQ(outcome.result, ParameterWriteResult::Refused);
    // The refusal text starts with the field's name, its control name in brackets and the typed
    // value.
    EXPECT_TRUE(outcome.problem.startsWith(QStringLiteral("Time zone (Text1): 256"))) << outcome.problem.toStdString();
    ASSERT_EQ(probe->frontend.messages.size(), 1);
    EXPECT_EQ(probe->frontend.messages.first().icon, MessageIcon::Critical);
    EXPECT_TRUE(SentActions(probe->frontend).isEmpty());
    EXPECT_EQ(view.recordText, QStringLiteral("255"));  // untouched: nothing was taken
    EXPECT_EQ(probe->state.RecordPeriod, 60);
}

}  // namespace
