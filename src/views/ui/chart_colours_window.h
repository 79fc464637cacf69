#pragma once
// Form3, the chart-colours window: which of the four history series are
// drawn and the colours of the history chart. OK applies the tick boxes,
// redraws the history and stores the colours; a colour picked by
// double-click counts at once, for this run only, until an OK stores it.

#include <QColor>
#include <QWidget>

#include <array>
#include <functional>

class QCheckBox;
class QLabel;

namespace kestrel {

struct ApplicationState;
class ClickLabel;
class SettingsStore;

// Asks the user for a colour, preset to initial; the preset colour when the
// user cancels. The program uses the system's colour dialog; tests answer.
using ColourChooser = std::function<QColor(QWidget* parent, const QColor& initial)>;
ColourChooser SystemColourChooser();

class ChartColoursWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSeriesCount = 4;  // AC, A, T, H
    static constexpr int kColourCount = 5;  // AC, A, T, H, BG
    // Window opacity, 200 of 255.
    static constexpr double kOpacity = 200.0 / 255.0;

    ChartColoursWindow(ApplicationState& state, SettingsStore& settings, ColourChooser chooser = {},
                       QWidget* parent = nullptr);

public slots:
    // Shows the current switches and colours (every opening does).
    void LoadFromState();
    // OK: switches from the tick boxes, applied() for the redraw, colours stored.
    void Apply();
    // Double-click on colour box i.
    void ChooseColour(int box);

signals:
    // The switches changed: the history is to be shown again.
    void applied();

private:
    void BuildTickBoxes();
    void BuildColourBoxes();
    void BuildButtons();
    void SetCaptions();
    void EmphasiseCaption(int box);
    void PaintBox(int box);
    int32_t& ColourOf(int box);

    ApplicationState& state_;
    SettingsStore& settings_;
    ColourChooser chooser_;
    std::array<QCheckBox*, kSeriesCount> ticks_{};
    std::array<ClickLabel*, kColourCount> boxes_{};
    std::array<QLabel*, kColourCount> captions_{};
};

}  // namespace kestrel
