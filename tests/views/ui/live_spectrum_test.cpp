// "Show current spectrum" against the simulated probe: the request goes out
// for the spectrum being accumulated and the chart draws what came back.
#include "support/link_fixture.h"
#include "support/qt_printers.h"

#include "shell/data_directory.h"
#include "views/spectrum_list_model.h"
#include "views/ui/spectra_page.h"
#include "views/ui/spectrum_chart_view.h"

#include <QChart>
#include <QScatterSeries>
#include <QTemporaryDir>
#include <QToolButton>
#include <QValueAxis>
#include <gtest/gtest.h>

namespace kestrel::test {
namespace {

TEST(LiveSpectrum, ReadsTheSpectrumBeingAccumulatedAndDrawsIt)
{
    // The two presets name the request differently: one asks by spectrum number, the other by
    // block number, as the status texts show.
    const struct {
        const char* preset;
        const char* request;  // how the status line names the request
    } cases[] = {{"kavor", "Read Spectrum No.: 4"}, {"meltika-sd", "Read bloc No.: 0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.preset);
        LinkFixture link(Preset(QLatin1String(c.preset), {QStringLiteral("--spectra"), QStringLiteral("3")}));
        ASSERT_TRUE(link.sim.started());
        ASSERT_TRUE(link.Detect());
        ASSERT_TRUE(link.Send(QStringLiteral("D")));
        ASSERT_EQ(link.state.SpectrumCount, 3);
        QTemporaryDir temp;
        const DataDirectory data(temp.path());
        SpectrumListModel list;
        SpectraPage page(link.link, data, list);
        // Clearing the channels and setting the duration to -1 makes the later checks meaningful.
        // A positive total and a duration of zero or more can only come from the probe's answer to
        // this click.
        link.state.LastSpectrum.channels.fill(0);
        link.state.SpectrumDuration = -1;

        // Button 1 of the spectra page is the current-spectrum button.
        page.findChild<QToolButton*>(QStringLiteral("jcbutton2(1)"))->click();

        EXPECT_EQ(link.state.CommandOk, 1);
        EXPECT_FALSE(link.state.LinkBusy);
        // Exactly one status line may name the request. On failure, all status lines are printed
        // joined by '|'.
        EXPECT_TRUE(link.frontend.mainStatusLines.filter(QLatin1String(c.request)).size() == 1)
            << link.frontend.mainStatusLines.join(QLatin1Char('|')).toStdString();
        QChart* chart = page.Chart()->chart();
        ASSERT_EQ(chart->series().size(), 1);
        auto* live = qobject_cast<QScatterSeries*>(chart->series().first());
        ASSERT_NE(live, nullptr);
        EXPECT_GE(link.state.SpectrumDuration, 0);
        EXPECT_EQ(live->name(), QStringLiteral("Live spectrum T = %1 (s)").arg(link.state.SpectrumDuration));
        EXPECT_EQ(live->color(), QColor(255, 0, 0));
        // Every point is checked: channel ch is drawn at x = ch with the count from channels[ch -
        // 1]. So channel 1 comes from index 0 and channel 96 from index 95.
        ASSERT_EQ(live->count(), 96);
        int total = 0;
        for (int ch = 1; ch <= 96; ++ch) {
            EXPECT_EQ(live->at(ch - 1), QPointF(ch, link.state.LastSpectrum.channels[size_t(ch - 1)]));
            total += link.state.LastSpectrum.channels[size_t(ch - 1)];
        }
        EXPECT_GT(total, 0);  // the probe's counts, not the cleared buffer
        EXPECT_EQ(chart->title(),
                  QStringLiteral("Current spectrum of daughter products Rn-222  ( cca 0 - 10 MeV; interval 0,1 MeV )"));
        // Drawing the live spectrum sets the shared ValueAxisMax to 255, and the count axis
        // follows it.
        EXPECT_EQ(link.state.ValueAxisMax, 255);
        auto* counts = qobject_cast<QValueAxis*>(chart->axes(Qt::Vertical).first());
        ASSERT_NE(counts, nullptr);
        EXPECT_EQ(counts->max(), 255);
    }
}

}  // namespace
}  // namespace kestrel::test
