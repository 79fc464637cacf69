#include "views/ui/data_views.h"

#include "shell/frontend.h"
#include "views/ui/history_chart_view.h"
#include "views/ui/history_page.h"
#include "views/ui/spectra_page.h"

namespace kestrel {

DataViews::DataViews(ApplicationState& state, Frontend& frontend, SettingsStore& settings, HistoryPage& history,
                     HistoryChartView& chart, SpectraPage& spectra, QObject* parent)
    : QObject(parent),
      state_(state),
      frontend_(frontend),
      settings_(settings),
      history_(history),
      chart_(chart),
      spectra_(spectra)
{
    connect(&history_, &HistoryPage::showDataClicked, this, &DataViews::ShowDataClicked);
    connect(&history_, &HistoryPage::historyLoaded, &chart_, &HistoryChartView::DrawHistoryChart);
    connect(&chart_, &HistoryChartView::coloursRequested, this, &DataViews::OpenChartColours);
}

void DataViews::ShowData()
{
    ShowRecordHistory();
    LoadSpectrumList();
}

void DataViews::ShowRecordHistory()
{
    history_.ShowRecordHistory();
}

void DataViews::LoadSpectrumList()
{
    spectra_.LoadSpectrumList();
}

void DataViews::ShowDataClicked()
{
    frontend_.setMonitoringTimerRunning(false);
    ShowData();
    frontend_.setMonitoringTimerRunning(true);
}

void DataViews::ClearDataViews()
{
    chart_.ResetHistoryChart();
    history_.ClearGrid();
    spectra_.ClearList();
}

void DataViews::ApplyLanguage()
{
    history_.RetranslateUi();
    spectra_.RetranslateUi();
    LoadSpectrumList();
    spectra_.ResetSpectrumChart();
    ShowRecordHistory();
}

void DataViews::OpenChartColours()
{
    // A closed window is on its way out (deleted on close): open a new one.
    if (form3_ && form3_->isVisible()) {
        form3_->LoadFromState();
        form3_->raise();
        return;
    }
    // A tool window of the chart's own: it floats above the program and goes with it.
    form3_ = new ChartColoursWindow(state_, settings_, chooser_, &chart_);
    form3_->setAttribute(Qt::WA_DeleteOnClose);
    connect(form3_.data(), &ChartColoursWindow::applied, this, &DataViews::ShowRecordHistory);
    form3_->show();
}

}  // namespace kestrel
