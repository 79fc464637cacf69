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
#include <QScreen>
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
    setMinimumSize(scale.X(kMinimumWidth), scale.Y(kMinimumHeight));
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
    const TwipScale scale = TwipScale::Of(this);
    const QSize smallest(scale.X(kMinimumWidth), scale.Y(kMinimumHeight));
    if (windowState() == Qt::WindowNoState && (width() < smallest.width() || height() < smallest.height())) {
        resize(size().expandedTo(smallest));
        return;
    }
    ApplyLayout();
}

void MainWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && !isMinimized())
        ApplyLayout();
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
    // The file holds the outer frame; the window is sized by its inside,
    // and the frame is known once the window exists on the platform.
    create();
    const QSize frameExtra = frameGeometry().size() - size();
    move(scale.X(placement.Left), scale.Y(placement.Top));
    resize(QSize(scale.X(placement.Width), scale.Y(placement.Height)) - frameExtra);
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
