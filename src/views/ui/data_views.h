#pragma once
// Ties the data views of the main window together: the data tab's history,
// the history chart, the spectra tab and the chart-colours window. The main
// window builds the three widgets into its pages; this object makes "Show
// data", a finished download, a reconnection or a language change reach
// all of them in the order the program needs.

#include "views/ui/chart_colours_window.h"

#include <QObject>
#include <QPointer>

namespace kestrel {

struct ApplicationState;
class Frontend;
class HistoryChartView;
class HistoryPage;
class SettingsStore;
class SpectraPage;

class DataViews : public QObject {
    Q_OBJECT
public:
    DataViews(ApplicationState& state, Frontend& frontend, SettingsStore& settings, HistoryPage& history,
              HistoryChartView& chart, SpectraPage& spectra, QObject* parent = nullptr);

    // The colour dialog Form3 uses (the system's by default).
    void SetColourChooser(ColourChooser chooser) { chooser_ = std::move(chooser); }
    // The open chart-colours window, or null.
    ChartColoursWindow* ColoursWindow() const { return form3_.data(); }
    SpectraPage& Spectra() { return spectra_; }

public slots:
    // The record history (and its chart), then the spectrum list: after a
    // download, a reconnection and for "Show data".
    void ShowData();
    void ShowRecordHistory();
    void LoadSpectrumList();
    // The working copy is gone: empty history chart, grid with its header
    // only, empty spectrum list.
    void ClearDataViews();
    // Texts in the new language, the spectrum list and history reloaded, the
    // spectrum chart empty.
    void ApplyLanguage();
    // Form3, non-modal; an open one shows the current settings again.
    void OpenChartColours();

private slots:
    // "Show data" holds the live cycle off while it reads the database.
    void ShowDataClicked();

private:
    ApplicationState& state_;
    Frontend& frontend_;
    SettingsStore& settings_;
    HistoryPage& history_;
    HistoryChartView& chart_;
    SpectraPage& spectra_;
    ColourChooser chooser_;
    QPointer<ChartColoursWindow> form3_;
};

}  // namespace kestrel
