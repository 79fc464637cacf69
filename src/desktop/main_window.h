#pragma once
// Form5, the main window: live values and identity of the probe, four tab
// pages, the toolbar and the status bar. It shows what it is told and reports
// what the user does; the program decides what happens.

#include "shell/battery_gauge.h"
#include "shell/frontend.h"
#include "shell/window_placement.h"

#include <QWidget>

class QLabel;
class QTabWidget;
class QToolButton;

namespace kestrel {

struct ApplicationState;
class PictureBox;

class MainWindow : public QWidget {
    Q_OBJECT
public:
    // The web page the logo opens.
    static const char* const kWebPage;

    explicit MainWindow(ApplicationState& state, QWidget* parent = nullptr);

    // Probe displays, by what they show.
    void ShowProbeField(ProbeField field, const QString& text);
    void SetStatusText(const QString& text);
    void SetIndicatorVisible(Indicator indicator, bool visible);
    void SetActionButtonsEnabled(bool enabled);
    // Image3(0) while the link is busy, Image3(1) after a good exchange.
    void SetLinkBusyIcon(bool busy);
    // The status-bar gauge: the battery in the colours of its range, the
    // battery in given colours, or the progress of a download.
    void DrawBatteryGauge(int percent);
    void DrawGauge(int percent, const GaugeColours& colours);
    void DrawDownloadGauge(int percent);
    // Picture4(0) of the settings page.
    void DrawUpgradeGauge(int percent, const GaugeColours& colours);
    // One of the login and logout buttons, as LoggedIn says.
    void ShowLoginButtons(bool loggedIn);

    // Outer frame in twips and the window state, as RORED.INI keeps them.
    WindowPlacement Placement() const;
    void ApplyPlacement(const WindowPlacement& placement);
    // Maximised -> normal at 3/4 x 4/5 of the screen; normal -> maximised.
    void ToggleMaximised();
    // The exit confirmation said OK: the next close is a real one.
    void AllowClose() { closeAllowed_ = true; }

    QTabWidget* Tabs() const { return tabs_; }
    // Puts a view into Picture3(index), filling it without margins.
    void EmbedPage(int index, QWidget* content);

signals:
    // Close box, Ctrl+X and the exit button: the exit confirmation is wanted.
    void exitRequested();
    void languageChosen(int language);
    // jcbutton1(0..4) of the toolbar.
    void panelButtonClicked(int index);
    // jcbutton4(i) of the settings page.
    void serviceButtonClicked(int index);
    void tabSelected(int index);
    // The window took a new size or came back from the task bar: the layout
    // was recomputed and the record history wants a refresh.
    void resized();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildTopArea();
    void BuildLiveValueLabels();
    void BuildIdentityPanel();
    void BuildLanguagePicker();
    void BuildTabs();
    void BuildChartPage(QWidget* page);
    void BuildSettingsPage(QWidget* page);
    void BuildSettingsFields(QWidget* page);
    void BuildServiceButtons(QWidget* page);
    void BuildToolbar();
    void BuildStatusBar();
    void ConnectControls();
    void GiveButtonsPlaceholderTooltips();

    void ApplyLayout();
    void LayoutTopArea(double innerWidth);
    void LayoutTabs(double innerWidth, double innerHeight);
    void LayoutBars(double innerWidth, double innerHeight);
    void LayoutStatusBar(double innerWidth);
    void LayoutPage(QWidget* page);
    void LayoutSettingsPage(QWidget* page);
    void ApplyLoginOnResize();
    void SelectTab(int index);

    bool IsCtrlX(QEvent* event) const;
    bool IsIdleWheel(const QWidget* widget, QEvent* event) const;
    QSize FrameExtra() const;
    QRect AvailableArea() const;
    QSize SmallestSize() const;
    void FitDesignPlacementToScreen();
    void FitInsideToPendingFrame();
    void ShowBatteryVoltageTip();
    QLabel* LabelFor(ProbeField field) const;

    ApplicationState& state_;
    QTabWidget* tabs_ = nullptr;
    QWidget* toolbar_ = nullptr;
    QWidget* statusBar_ = nullptr;
    PictureBox* battery_ = nullptr;
    QLabel* batteryText_ = nullptr;
    // The outer frame RORED.INI asked for, in pixels, until the window
    // manager has put its frame around the window.
    QRect pendingFrame_;
    bool closeAllowed_ = false;
    bool layingOut_ = false;
};

}  // namespace kestrel
