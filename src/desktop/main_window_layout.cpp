// Form5's layout rules: everything is recomputed from the window's size, in
// twips, on every size change of a window that is not minimised.
#include "shell/application_state.h"
#include "desktop/main_window.h"
#include "widgets/named_widgets.h"
#include "widgets/picture_box.h"
#include "widgets/twips.h"

#include <QLabel>
#include <QSignalBlocker>
#include <QTabWidget>

#include <cmath>

namespace kestrel {

namespace {

constexpr double kTabLeft = 240;
constexpr double kTabTop = 1680;
constexpr double kBottomReserve = 1350;  // toolbar and status bar below the tab strip
constexpr double kToolbarHeight = 960;
constexpr double kStatusBarHeight = 375;
constexpr double kStatusIconWidth = 300;

// Moves a widget to a left edge given in twips, keeping its top and size.
void SetLeftTwips(QWidget* widget, double left)
{
    if (widget)
        widget->move(TwipScale::Of(widget).X(left), widget->y());
}

double LeftTwips(const QWidget* widget)
{
    return widget ? TwipScale::Of(widget).TwipsX(widget->x()) : 0;
}

double WidthTwips(const QWidget* widget)
{
    return widget ? TwipScale::Of(widget).TwipsX(widget->width()) : 0;
}

void Fill(QWidget* widget, const QColor& colour)
{
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
}

}  // namespace

void MainWindow::ApplyLayout()
{
    if (layingOut_)
        return;
    layingOut_ = true;
    const TwipScale scale = TwipScale::Of(this);
    const double innerWidth = scale.TwipsX(width());
    const double innerHeight = scale.TwipsY(height());
    Fill(this, Qt::white);
    setWindowTitle(QStringLiteral("kestrelGAUGE ver.: ") + QStringLiteral(KESTREL_VERSION));
    LayoutTopArea(innerWidth);
    LayoutTabs(innerWidth, innerHeight);
    LayoutBars(innerWidth, innerHeight);
    ApplyLoginOnResize();
    layingOut_ = false;
}

void MainWindow::LayoutTopArea(double innerWidth)
{
    auto* logo = Control(this, QStringLiteral("Image1"));
    const double outerWidth = innerWidth + TwipScale::Of(this).TwipsX(frameGeometry().width() - width());
    const double logoLeft = outerWidth - 1.3 * WidthTwips(logo);
    SetLeftTwips(logo, logoLeft);
    SetLeftTwips(Control(this, QStringLiteral("ImageCombo1")), logoLeft);
    auto* identity = Control(this, QStringLiteral("Picture5"));
    SetLeftTwips(identity, std::abs(logoLeft - WidthTwips(identity)));
}

void MainWindow::LayoutTabs(double innerWidth, double innerHeight)
{
    if (state_.CurrentTab >= tabs_->count())
        state_.CurrentTab = 0;
    {
        // Restoring the page is not a choice of the user's.
        const QSignalBlocker quiet(tabs_);
        tabs_->setCurrentIndex(state_.CurrentTab);
    }
    tabs_->setGeometry(TwipScale::Of(this).Rect(kTabLeft, kTabTop, std::abs(innerWidth - 2 * kTabLeft),
                                                std::abs(innerHeight - kTabTop - kBottomReserve)));
}

void MainWindow::LayoutBars(double innerWidth, double innerHeight)
{
    const TwipScale scale = TwipScale::Of(this);
    toolbar_->setGeometry(scale.Rect(0, innerHeight - kStatusBarHeight - kToolbarHeight, innerWidth, kToolbarHeight));
    statusBar_->setGeometry(scale.Rect(0, innerHeight - kStatusBarHeight, innerWidth, kStatusBarHeight));
    // The exit button mirrors the first button's margin at the right end.
    const QWidget* first = Control(toolbar_, Indexed("jcbutton1", 1));
    SetLeftTwips(Control(toolbar_, Indexed("jcbutton1", 0)), innerWidth - WidthTwips(first) - LeftTwips(first));
    LayoutStatusBar(innerWidth);
}

void MainWindow::LayoutStatusBar(double innerWidth)
{
    const double busyLeft = std::abs(innerWidth - 1.25 * kStatusIconWidth);
    SetLeftTwips(Control(statusBar_, Indexed("Image3", 0)), busyLeft);
    SetLeftTwips(Control(statusBar_, Indexed("Image3", 1)), busyLeft);
    auto* clock = Control(statusBar_, QStringLiteral("Label2"));
    const double clockLeft = std::abs(innerWidth - WidthTwips(clock) - 500);
    SetLeftTwips(clock, clockLeft);
    const double batteryLeft = std::abs(clockLeft - 1600);
    SetLeftTwips(battery_, batteryLeft);
    auto* hv = Control(statusBar_, Indexed("Image3", 2));
    SetLeftTwips(hv, batteryLeft - 500);
    auto* upgrade = Control(statusBar_, Indexed("Image3", 3));
    const double upgradeLeft = std::abs(batteryLeft - 500 - 1.5 * WidthTwips(hv));
    SetLeftTwips(upgrade, upgradeLeft);
    PlaceTwips(Control(statusBar_, QStringLiteral("Label1")), 60, 0, std::max(0.0, upgradeLeft - 180), kStatusBarHeight);
    batteryText_->setGeometry(battery_->rect());
}

// Resizing only shows the logout button of an active login. It never raises
// the access level: a per-probe login must not become a service login by
// resizing the window.
void MainWindow::ApplyLoginOnResize()
{
    if (!state_.LoggedIn)
        return;
    ShowLoginButtons(true);
}

void MainWindow::LayoutPage(QWidget* page)
{
    // The data, chart and spectra pages lay out their own contents.
    if (tabs_->indexOf(page) == 3)
        LayoutSettingsPage(page);
}

void MainWindow::LayoutSettingsPage(QWidget* page)
{
    const TwipScale scale = TwipScale::Of(page);
    auto* hexLines = Control(page, QStringLiteral("List2"));
    const double height = std::abs(scale.TwipsY(page->height()) - scale.TwipsY(hexLines->y()) - 100);
    hexLines->resize(hexLines->width(), scale.Y(height));
}

}  // namespace kestrel
