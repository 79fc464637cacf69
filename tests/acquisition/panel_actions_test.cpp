// The probe-data buttons: deleting the probe's memory and preparing a download.
#include "support/link_fixture.h"
#include "support/qt_printers.h"

#include "acquisition/panel_actions.h"
#include "shell/data_directory.h"
#include "store/database_path.h"
#include "store/probe_database.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kestrel;
using namespace kestrel::test;

namespace {

// The simulator's state line, e.g. one containing "records=120". It is empty if the control call
// fails.
QString SimState(LinkFixture& f)
{
    QString state;
    f.sim.control(QStringLiteral("state"), &state);
    return state;
}

TEST(DeleteProbeData, WithoutAProbeOnlyTellsSo)
{
    LinkFixture f(Preset(QStringLiteral("kavor")));
    ASSERT_TRUE(f.Detect());
    // SelectedProbe 0 means no probe. The queued yes answers are never used and the probe's memory
    // stays at 120 records.
    f.state.SelectedProbe = 0;
    f.frontend.answers << true << true;
    DeleteProbeData(f.link);
    ASSERT_EQ(f.frontend.messages.size(), 1);
    EXPECT_EQ(f.frontend.messages.first().text, QStringLiteral("Probe not connected!\r\n"));
    EXPECT_TRUE(f.frontend.questions.isEmpty());
    EXPECT_TRUE(SimState(f).contains(QStringLiteral("records=120")));
}

TEST(DeleteProbeData, AsksForRecordsThenSpectraAndRefreshesTheCounts)
{
    LinkFixture f(Preset(QStringLiteral("kavor"), {QStringLiteral("--records"), QStringLiteral("9"),
                                                   QStringLiteral("--spectra"), QStringLiteral("4")}));
    ASSERT_TRUE(f.Detect());
    f.state.SelectedProbe = 1;
    // No to both: nothing deleted, the counts still refreshed after the good C
    f.frontend.answers << false << false;
    DeleteProbeData(f.link);
    EXPECT_EQ(f.frontend.questions.size(), 2);
    EXPECT_TRUE(f.frontend.questions.at(0).endsWith(QStringLiteral("Do you want to delete the probe records?\r\n")));
    EXPECT_EQ(f.frontend.fields.value(ProbeField::RecordCount), QStringLiteral("9"));
    EXPECT_TRUE(SimState(f).contains(QStringLiteral("records=9 spectra=4")));

    // Yes to records only
    f.frontend.answers << true << false;
    DeleteProbeData(f.link);
    EXPECT_EQ(f.frontend.fields.value(ProbeField::RecordCount), QStringLiteral("0"));
    EXPECT_EQ(f.frontend.fields.value(ProbeField::SpectrumCount), QStringLiteral("4"));
    EXPECT_TRUE(SimState(f).contains(QStringLiteral("records=0 spectra=4")));
}

// A probe swapped behind the open port while the user is asked keeps its
// memory: the serial is read again before the deletion is sent.
TEST(DeleteProbeData, AnotherProbeAnsweringNowGetsNoDeletion)
{
    LinkFixture f(Preset(QStringLiteral("kavor"), {QStringLiteral("--serial"), QStringLiteral("KV0000001"),
                                                   QStringLiteral("--records"), QStringLiteral("9"),
                                                   QStringLiteral("--spectra"), QStringLiteral("4")}));
    ASSERT_TRUE(f.Detect());
    // The V exchange records KV0000001 as the serial the later comparison starts from.
    ASSERT_TRUE(f.Send(QStringLiteral("V")));
    f.state.SelectedProbe = 1;
    f.frontend.answers << true << true;
    // The first question swaps the simulator's serial, then the handler clears itself so later
    // questions change nothing. Only that first question is asked before the change is detected
    // and nothing is deleted.
    f.frontend.onQuestion = [&f](const QString&) {
        QString reply;
        EXPECT_TRUE(f.sim.control(QStringLiteral("swap KV0000002"), &reply)) << reply.toStdString();
        f.frontend.onQuestion = nullptr;
    };
    EXPECT_TRUE(DeleteProbeData(f.link).probeChanged);
    EXPECT_EQ(f.frontend.questions.size(), 1);
    EXPECT_TRUE(SimState(f).contains(QStringLiteral("records=9 spectra=4")));
    ASSERT_EQ(f.frontend.messages.size(), 1);
    EXPECT_EQ(f.frontend.messages.first().text,
              QStringLiteral("Probe KV0000001 was replaced by probe KV0000002.\nNothing was deleted."));
    EXPECT_EQ(f.frontend.messages.first().icon, MessageIcon::Critical);
}

TEST(ReadingOfRecords, DeletesTheWorkingCopyAndEndsTheLogin)
{
    QTemporaryDir dir;
    DataDirectory data(dir.path());
    ASSERT_TRUE(data.EnsureWorkingDirectories().isEmpty());
    ApplicationState state;
    RecordingFrontend frontend;
    // ProbeList[1] decides the working copy's path through CurrentProbeDatabasePath.
    state.ProbeList[1] = QStringLiteral("123");
    state.LoggedIn = true;

    // The link is taken on every call. The login ends only when a working copy existed and was
    // deleted.
    PrepareReadingOfRecords(state, frontend, data);  // no file yet: the login stays
    EXPECT_TRUE(state.LinkBusy);
    EXPECT_TRUE(state.LoggedIn);

    const QString path = CurrentProbeDatabasePath(state, data);
    QString error;
    ASSERT_TRUE(CreateProbeDatabase(path, &error)) << error.toStdString();
    PrepareReadingOfRecords(state, frontend, data);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(state.LoggedIn);
    EXPECT_EQ(state.ProbeDatabasePath, path);
}

}  // namespace
