// Time from "Show data" to a drawn history: 20000 records read from the
// probe database into Grid1 and the history chart with all four series,
// both painted once. Runs on the offscreen platform unless a display is
// asked for with QT_QPA_PLATFORM.
#include "link/port_directory.h"
#include "link/rs_comm.h"
#include "protocol/probe_link.h"
#include "shell/application_state.h"
#include "shell/data_directory.h"
#include "shell/quiet_frontend.h"
#include "shell/settings_store.h"
#include "store/probe_store.h"
#include "views/record_history_model.h"
#include "views/spectrum_list_model.h"
#include "views/ui/data_views.h"
#include "views/ui/history_chart_view.h"
#include "views/ui/history_grid.h"
#include "views/ui/history_page.h"
#include "views/ui/spectra_page.h"

#include "bench_rows.h"

#include <QApplication>
#include <QChart>
#include <QDir>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QTemporaryDir>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace kestrel;
using namespace kestrel::bench;

namespace {

constexpr int kRecords = 20000;
constexpr int kRuns = 7;

bool StoreRecords(ApplicationState& state, Frontend& frontend, const DataDirectory& data)
{
    ProbeStore store(state, frontend, data);
    for (int i = 0; i < kRecords; ++i) {
        ProbeRecord& r = state.LastRecord;
        r.time = 700000000.0 + 600.0 * i;
        r.ARn = float(150 + 100 * ((i / 72) % 2) + i % 37);
        r.ACRn = r.ARn * 0.9f;
        r.T = int16_t(18 + i % 8);
        r.H = uint8_t(40 + i % 25);
        r.N = {i, i + 1, i + 2, i + 3};
        if (!store.StoreRecord(1))
            return false;
    }
    return store.Flush();
}

struct Run {
    double loadMs;   // click to grid model and chart series filled
    double paintMs;  // grid and chart painted once
};

std::string Milliseconds(double ms)
{
    return Format("%.1f ms", ms);
}

}  // namespace

int main(int argc, char** argv)
{
    OffscreenUnlessAsked();
    QApplication app(argc, argv);
    QTemporaryDir temp;
    const DataDirectory data(temp.path());
    if (!temp.isValid() || !QDir().mkpath(data.DatabaseDirectory())) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    ApplicationState state;
    QuietFrontend frontend;
    state.LanguageIndex = 1;
    state.ProbeList[1] = QStringLiteral("12345");
    state.ProbeSerial = QByteArray("12345");
    if (!StoreRecords(state, frontend, data)) {
        std::fprintf(stderr, "storing failed: %s\n", qPrintable(frontend.linkStatus()));
        return 1;
    }

    PortDirectory ports;
    ports.setIncludeSystemPorts(false);
    RS_Comm comm(ports);
    ProbeLink link(state, frontend, comm, ports);
    SettingsStore settings(temp.filePath(QStringLiteral("settings.ini")));
    RecordHistoryModel historyModel;
    SpectrumListModel spectraModel;
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* history = new HistoryPage(state, frontend, data, historyModel);
    auto* chart = new HistoryChartView(state, historyModel);
    auto* spectra = new SpectraPage(link, data, spectraModel);
    layout->addWidget(history, 3);
    layout->addWidget(chart, 2);
    spectra->setParent(&window);
    spectra->hide();
    DataViews views(state, frontend, settings, *history, *chart, *spectra);
    window.resize(1600, 900);
    window.show();
    QApplication::processEvents();
    QToolButton* showData = window.findChild<QToolButton*>(QStringLiteral("jcbutton1(5)"));

    std::vector<double> load;
    std::vector<double> paint;
    std::vector<double> total;
    QElapsedTimer timer;
    for (int run = 0; run < kRuns; ++run) {
        state.HistoryFromText = QStringLiteral("1");
        state.HistoryToText = QString::number(kRecords);
        history->SyncRangeFields();
        timer.start();
        showData->click();
        const double loaded = timer.nsecsElapsed() / 1e6;
        history->Grid()->grab();
        chart->grab();
        const double painted = timer.nsecsElapsed() / 1e6;
        load.push_back(loaded);
        paint.push_back(painted - loaded);
        total.push_back(painted);
        if (historyModel.rowCount() != kRecords || chart->chart()->series().size() != 4) {
            std::fprintf(stderr, "unexpected: %d rows, %lld series\n", historyModel.rowCount(),
                         static_cast<long long>(chart->chart()->series().size()));
            return 1;
        }
    }
    PrintRow("Show data, 20000 records: query, grid model, chart series (median of 7)", Milliseconds(Median(load)));
    PrintRow("first paint of grid and chart, 4 x 20000 points (median of 7)", Milliseconds(Median(paint)));
    PrintRow("Show data to a drawn grid and chart (median of 7)", Milliseconds(Median(total)), "< 1000 ms");
    return 0;
}
