// kestrel-probe-sim: a simulated radon probe on a pseudo-terminal.

#include "probe_simulator.h"
#include "quit_signals.h"
#include "sim_options.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kestrel-probe-sim"));
    const std::optional<kestrel::sim::SimOptions> options = kestrel::sim::ParseSimOptions(app.arguments());
    if (!options)
        return 2;
    kestrel::sim::QuitSignals quitSignals;  // SIGINT and SIGTERM end the run as closing stdin does
    kestrel::sim::ProbeSimulator simulator(*options);
    QString error;
    if (!simulator.start(&error)) {
        std::fprintf(stderr, "kestrel-probe-sim: %s\n", qPrintable(error));
        simulator.finish();
        return 1;
    }
    const int status = app.exec();
    simulator.finish();
    return status;
}
