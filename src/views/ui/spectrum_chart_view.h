#pragma once
// ecGraph3, the spectrum chart: up to 14 stored spectra chosen in the
// spectrum list, or the spectrum the probe is accumulating now, as counts
// against the channel number (about 0.1 MeV a channel).

#include "views/ui/zoomable_chart_view.h"

#include <QColor>

#include <array>

class QValueAxis;

namespace kestrel {

class Frontend;
class ChartImageSaver;
class SpectrumListModel;

// The colour of the k-th spectrum of a drawing (k = 1..14): the standard
// 16-colour palette from navy on, black and white left out.
QColor SpectrumColour(int k);
constexpr int kMostSpectraDrawn = 14;

class SpectrumChartView : public ZoomableChartView {
    Q_OBJECT
public:
    // Stored spectra come from the ticked lines of the list and, line for
    // line, the channel texts of state.SpectrumTexts.
    SpectrumChartView(ApplicationState& state, Frontend& frontend, const SpectrumListModel& list,
                      QWidget* parent = nullptr);

    ChartImageSaver* ImageSaver() const { return imageSaver_; }

public slots:
    // The ticked lines, top to bottom, at most 14: lines in palette colours,
    // or markers when exactly one is ticked. Nothing ticked: a warning.
    void DrawStoredSpectra();
    // The channels of state.LastSpectrum as the probe left them.
    void DrawLiveSpectrum();
    // The empty chart; ValueAxisMax is kept.
    void ResetSpectrumChart();

private:
    struct Axes {
        QValueAxis* x;
        QValueAxis* y;
    };
    Axes StartSpectrumChart(int titleString);
    void AddStoredSpectrum(int row, int k, bool alone, const Axes& axes);
    void FinishSpectrumChart(QValueAxis* y, double max);

    Frontend& frontend_;
    const SpectrumListModel& list_;
    ChartImageSaver* imageSaver_ = nullptr;
};

}  // namespace kestrel
