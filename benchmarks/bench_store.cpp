// Cost of the probe database on this machine: storing a full download into a
// fresh file, and loading the largest history and spectrum list it can show.
#include "shell/application_state.h"
#include "shell/data_directory.h"
#include "shell/quiet_frontend.h"
#include "store/probe_store.h"
#include "views/record_history.h"
#include "views/spectrum_list.h"

#include "bench_rows.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

using namespace kestrel;
using namespace kestrel::bench;

namespace {

constexpr int kRecords = 65535;
constexpr int kSpectra = 20000;

void FillRecord(ProbeRecord& record, int i)
{
    record.time = 700000000.0 + 3600.0 * i;
    record.ARn = float(100 + i % 50) + 0.25f;
    record.ACRn = float(90 + i % 40);
    record.T = int16_t(20 + i % 5);
    record.H = uint8_t(40 + i % 20);
    record.N = {i, i + 1, i + 2, i + 3};
    record.HV = 1;
}

void FillSpectrum(ProbeSpectrum& spectrum, int i)
{
    spectrum.time = 700000000.0 + 7200.0 * i;
    spectrum.measuringTime = 7200;
    for (size_t c = 0; c < spectrum.channels.size(); ++c)
        spectrum.channels[c] = uint8_t((c * 7 + size_t(i)) % 256);
}

// Milliseconds to store the whole download as the download commits it: the
// items of each reply in one transaction (an SD block holds 16 records or 5
// spectra; a single-read probe answers one item a reply).
double StoreDownload(ApplicationState& state, Frontend& frontend, const DataDirectory& data, int recordsPerReply,
                     int spectraPerReply, int* failures)
{
    QElapsedTimer timer;
    timer.start();
    {
        ProbeStore store(state, frontend, data);
        for (int i = 0; i < kRecords; ++i) {
            FillRecord(state.LastRecord, i);
            *failures += store.StoreRecord(1) ? 0 : 1;
            if ((i + 1) % recordsPerReply == 0 || i + 1 == kRecords)
                *failures += store.Flush() ? 0 : 1;
        }
        for (int i = 0; i < kSpectra; ++i) {
            FillSpectrum(state.LastSpectrum, i);
            *failures += store.StoreSpectrum(1) ? 0 : 1;
            if ((i + 1) % spectraPerReply == 0 || i + 1 == kSpectra)
                *failures += store.Flush() ? 0 : 1;
        }
    }
    return timer.nsecsElapsed() / 1e6;
}


}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir temp;
    const DataDirectory data(temp.path());
    if (!temp.isValid() || !QDir().mkpath(data.DatabaseDirectory())) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    ApplicationState state;
    QuietFrontend frontend;
    state.ProbeList[1] = QStringLiteral("12345");

    int failures = 0;
    state.ProbeList[1] = QStringLiteral("single");
    const double singleMs = StoreDownload(state, frontend, data, 1, 1, &failures);
    state.ProbeList[1] = QStringLiteral("12345");
    const double storeMs = StoreDownload(state, frontend, data, 16, 5, &failures);

    RecordHistoryModel history;
    state.HistoryFromText = QStringLiteral("1");
    state.HistoryToText = QStringLiteral("20000");
    QElapsedTimer timer;
    timer.start();
    const HistoryResult shown = ShowRecordHistory(state, frontend, data, history);
    const double historyMs = timer.nsecsElapsed() / 1e6;

    SpectrumListModel spectra;
    timer.restart();
    const SpectrumListResult listed = LoadSpectrumList(state, frontend, data, spectra);
    const double listMs = timer.nsecsElapsed() / 1e6;

    const double items = kRecords + kSpectra;
    PrintRow("store 65535 records + 20000 spectra into a fresh database", Format("%.0f ms", storeMs), "< 3000 ms");
    // A single-read probe answers one item an exchange, and its shortest
    // exchange (one record at 115200) keeps the line busy 3.6 ms: a commit
    // under 0.05 ms costs that exchange no more than about one per cent.
    PrintRow("the same with one commit per item (single-read probes)", Format("%.0f ms", singleMs));
    PrintRow("one commit per item: time per item", Format("%.1f us", singleMs * 1000.0 / items), "< 50 us");
    PrintRow("store: time per item", Format("%.1f us (%.0f items/s)", storeMs * 1000.0 / items,
                                                    items / (storeMs / 1000.0)));
    PrintRow("load 20000 history rows into the model", Format("%.1f ms", historyMs), "< 300 ms");
    PrintRow("load 20000 spectra into the list", Format("%.1f ms", listMs));
    if (failures != 0 || shown.rowsShown != 20000 || listed.items != kSpectra) {
        std::fprintf(stderr, "unexpected: %d failed stores, %d rows shown, %d spectra listed (%s)\n", failures,
                     shown.rowsShown, listed.items, qPrintable(frontend.linkStatus()));
        return 1;
    }
    return 0;
}
