#include "desktop/main_window.h"

#include "shell/application_state.h"
#include "widgets/click_label.h"
#include "widgets/named_widgets.h"
#include "widgets/twips.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QMoveEvent>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QUrl>

#include <cmath>

namespace kestrel {

const char* const MainWindow::kWebPage = "https://example.org/kestrelgauge";

namespace {

// Design placement and the smallest outer size of the normal window, twips.
constexpr double kDesignLeft = 60;
constexpr double kDesignTop = 435;
constexpr double kDesignWidth = 19950;
constexpr double kDesignHeight = 11160;
constexpr double kMinimumWidth = 14100;
constexpr double kMinimumHeight = 8500;

int32_t Rounded(double twips)
{
    return static_cast<int32_t>(std::lround(twips));
}

}  // namespace

MainWindow::MainWindow(ApplicationState& state, QWidget* parent) : QWidget(parent), state_(state)
{
    setObjectName(QStringLiteral("Form5"));
    setWindowTitle(QStringLiteral("RORED"));
    const TwipScale scale = TwipScale::Of(this);
    setMinimumSize(SmallestSize());
    setGeometry(scale.Rect(kDesignLeft, kDesignTop, kDesignWidth, kDesignHeight));
    BuildTopArea();
    BuildTabs();
    BuildToolbar();
    BuildStatusBar();
    ConnectControls();
    GiveButtonsPlaceholderTooltips();
    // The window sees its keys before its controls do (Ctrl+X).
    qApp->installEventFilter(this);
    ApplyLayout();
    FitDesignPlacementToScreen();
}

void MainWindow::GiveButtonsPlaceholderTooltips()
{
    const QList<QToolButton*> buttons = findChildren<QToolButton*>();
    for (QToolButton* button : buttons) {
        if (button->objectName().startsWith(QLatin1String("jcbutton")))
            button->setToolTip(QStringLiteral("?"));
    }
}

void MainWindow::ConnectControls()
{
    auto* picker = Control<QComboBox>(this, QStringLiteral("ImageCombo1"));
    connect(picker, &QComboBox::currentIndexChanged, this, &MainWindow::languageChosen);
    connect(tabs_, &QTabWidget::currentChanged, this, &MainWindow::SelectTab);
    for (int i = 0; i <= 4; ++i) {
        if (auto* button = Control<QToolButton>(this, Indexed("jcbutton1", i)))
            connect(button, &QToolButton::clicked, this, [this, i] { emit panelButtonClicked(i); });
    }
    for (int i = 0; i <= 4; ++i) {
        if (auto* button = Control<QToolButton>(this, Indexed("jcbutton4", i)))
            connect(button, &QToolButton::clicked, this, [this, i] { emit serviceButtonClicked(i); });
    }
    for (const char* name : {"Label1", "Label2"}) {
        auto* label = Control<ClickLabel>(statusBar_, QLatin1String(name));
        connect(label, &ClickLabel::doubleClicked, this, &MainWindow::ToggleMaximised);
    }
    auto* logo = Control<ClickLabel>(this, QStringLiteral("Image1"));
    connect(logo, &ClickLabel::doubleClicked, this, [] { QDesktopServices::openUrl(QUrl(QLatin1String(kWebPage))); });
}

void MainWindow::SelectTab(int index)
{
    state_.CurrentTab = static_cast<uint8_t>(std::max(0, index));
    emit tabSelected(index);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (closeAllowed_) {
        event->accept();
        return;
    }
    event->ignore();
    emit exitRequested();
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (isMinimized())
        return;
    const QSize smallest = SmallestSize();
    if (windowState() == Qt::WindowNoState && (width() < smallest.width() || height() < smallest.height())) {
        resize(size().expandedTo(smallest));
        return;
    }
    FitInsideToPendingFrame();
    ApplyLayout();
    emit resized();
}

void MainWindow::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    FitInsideToPendingFrame();
}

void MainWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && !isMinimized()) {
        ApplyLayout();
        emit resized();
    }
}

bool MainWindow::IsCtrlX(QEvent* event) const
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    return key->key() == Qt::Key_X && (key->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Installed on the application: every event of every object passes here.
    if (!watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    switch (event->type()) {
    case QEvent::KeyPress:
        if (IsCtrlX(event) && widget->window() == this) {
            emit exitRequested();
            return true;
        }
        break;
    case QEvent::Wheel:
        return IsIdleWheel(widget, event);
    case QEvent::Resize:
        if (tabs_ && tabs_->indexOf(widget) >= 0)
            LayoutPage(widget);
        break;
    case QEvent::Enter:
    case QEvent::ToolTip:
        if (widget == batteryText_)
            ShowBatteryVoltageTip();
        break;
    default:
        break;
    }
    return false;
}

// The wheel belongs to the history grid and the charts only. Over the
// language picker or the tab strip it would switch the language (and store
// it) or open the settings tab, which talks to the probe: there it does
// nothing, and the event is not passed on to the controls beneath.
bool MainWindow::IsIdleWheel(const QWidget* widget, QEvent* event) const
{
    if (widget->window() != this)
        return false;
    for (const QWidget* w = widget; w && w != this; w = w->parentWidget()) {
        if (qobject_cast<const QComboBox*>(w) || qobject_cast<const QTabBar*>(w)) {
            event->accept();
            return true;
        }
    }
    return false;
}

void MainWindow::ShowBatteryVoltageTip()
{
    batteryText_->setToolTip(QStringLiteral("Uacu = ") + QString::number(state_.BatteryVoltage / 1000.0, 'f', 2)
                             + QStringLiteral(" (V)"));
}

WindowPlacement MainWindow::Placement() const
{
    const TwipScale scale = TwipScale::Of(this);
    const QRect frame = frameGeometry();
    WindowPlacement placement;
    placement.WindowState = isMinimized() ? 1 : (isMaximized() ? 2 : 0);
    placement.Top = Rounded(scale.TwipsY(frame.y()));
    placement.Left = Rounded(scale.TwipsX(frame.x()));
    placement.Width = Rounded(scale.TwipsX(frame.width()));
    placement.Height = Rounded(scale.TwipsY(frame.height()));
    return placement;
}

void MainWindow::ApplyPlacement(const WindowPlacement& placement)
{
    if (placement.WindowState == 2) {
        setWindowState(Qt::WindowMaximized);
        return;
    }
    if (placement.WindowState == 1) {
        setWindowState(Qt::WindowMinimized);
        return;
    }
    const TwipScale scale = TwipScale::Of(this);
    const QRect area = AvailableArea();
    const QRect areaTwips(Rounded(scale.TwipsX(area.x())), Rounded(scale.TwipsY(area.y())),
                          Rounded(scale.TwipsX(area.width())), Rounded(scale.TwipsY(area.height())));
    const WindowPlacement fitted =
        FitPlacementToArea(placement, areaTwips, QSize(int(kMinimumWidth), int(kMinimumHeight)));
    // The file holds the outer frame, the window is sized by its inside. The
    // frame is known when the window is shown at the earliest, and an X11
    // window manager puts its frame around the window only once it is mapped:
    // until then the inside is the whole, made smaller as soon as the frame
    // is known.
    pendingFrame_ = scale.Rect(fitted.Left, fitted.Top, fitted.Width, fitted.Height);
    move(pendingFrame_.topLeft());
    resize(pendingFrame_.size() - FrameExtra());
}

QRect MainWindow::AvailableArea() const
{
    return screen() ? screen()->availableVirtualGeometry() : QRect(0, 0, 1024, 768);
}

// The designed smallest size, unless the screen (at the scale it is used
// with) is smaller still: then the screen less the frame, so the whole
// window, toolbar and exit button included, stays within reach.
QSize MainWindow::SmallestSize() const
{
    const TwipScale scale = TwipScale::Of(this);
    const QSize designed(scale.X(kMinimumWidth), scale.Y(kMinimumHeight));
    return designed.boundedTo(AvailableArea().size() - FrameExtra()).expandedTo(QSize(1, 1));
}

// The design placement as a stored one would be: fitted to a screen it
// does not fit on.
void MainWindow::FitDesignPlacementToScreen()
{
    if (AvailableArea().contains(geometry()))
        return;
    WindowPlacement design;
    design.WindowState = 0;
    design.Left = Rounded(kDesignLeft);
    design.Top = Rounded(kDesignTop);
    design.Width = Rounded(kDesignWidth);
    design.Height = Rounded(kDesignHeight);
    ApplyPlacement(design);
}

QSize MainWindow::FrameExtra() const
{
    return frameGeometry().size() - size();
}

void MainWindow::FitInsideToPendingFrame()
{
    // The frame, once known, may make the screen too small for the designed size.
    if (const QSize smallest = SmallestSize(); minimumSize() != smallest)
        setMinimumSize(smallest);
    if (pendingFrame_.isNull() || windowState() != Qt::WindowNoState)
        return;
    const QSize extra = FrameExtra();
    if (extra.width() <= 0 && extra.height() <= 0)
        return;
    const QRect wanted = pendingFrame_;
    pendingFrame_ = QRect();
    resize(wanted.size() - extra);
    move(wanted.topLeft());
}

void MainWindow::ToggleMaximised()
{
    if (isMinimized())
        return;
    if (!isMaximized()) {
        showMaximized();
        return;
    }
    showNormal();
    const QRect screenArea = screen() ? screen()->geometry() : QRect(0, 0, 1024, 768);
    resize(screenArea.width() * 3 / 4, screenArea.height() * 4 / 5);
}

}  // namespace kestrel
