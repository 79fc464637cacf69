#pragma once
// A link to a simulated probe that has already been found, and what the
// tests of the configuration and upgrade sequences look at afterwards.

#include "config/pc_clock.h"
#include "support/link_fixture.h"

#include <memory>

namespace kestrel::test {

// Starts the simulator, finds the probe and forgets what detection traced,
// so a test sees only the commands its own sequence sent.
inline std::unique_ptr<LinkFixture> ConnectedProbe(const QStringList& simArgs)
{
    auto probe = std::make_unique<LinkFixture>(simArgs);
    if (!probe->sim.started() || !probe->Detect())
        return nullptr;
    probe->frontend.linkStatusLines.clear();
    probe->frontend.mainStatusLines.clear();
    probe->frontend.console.clear();
    return probe;
}

// The action texts of the commands sent, in order ("Reading of user
// parameters.", ...): the link status announces each command once.
inline QStringList SentActions(const RecordingFrontend& frontend)
{
    const QString prefix = QStringLiteral("Send to COM ");
    QStringList actions;
    for (const QString& line : frontend.linkStatusLines) {
        if (line.startsWith(prefix))
            actions << line.section(QStringLiteral(" > "), 1, 1);
    }
    return actions;
}

// A PC whose clock stands still at a chosen time in a chosen zone.
class FixedPcClock : public PcClock {
public:
    FixedPcClock(QDateTime now, int biasMinutes, QString zone)
        : now_(std::move(now)), bias_(biasMinutes), zone_(std::move(zone)) {}
    QDateTime Now() const override { return now_; }
    int StandardBiasMinutes() const override { return bias_; }
    QString ZoneName() const override { return zone_; }

private:
    QDateTime now_;
    int bias_;
    QString zone_;
};

}  // namespace kestrel::test
