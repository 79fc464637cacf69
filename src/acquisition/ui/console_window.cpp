#include "acquisition/ui/console_window.h"

#include "acquisition/live_cycle.h"
#include "acquisition/service_console.h"
#include "protocol/link_engine.h"
#include "protocol/probe_link.h"
#include "widgets/named_widgets.h"
#include "widgets/twips.h"
#include "widgets/user_dialogs.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>

namespace kestrel {

namespace {

constexpr double kWidth = 8190;
constexpr double kHeight = 10125;
constexpr double kButtonWidth = 1200;
constexpr double kButtonHeight = 450;
constexpr double kColumnStep = 1320;
constexpr double kRowStep = 540;
constexpr int kCommandsPerRow = 6;
constexpr double kCommandsTop = 6300;

}  // namespace

ConsoleWindow::ConsoleWindow(ServiceConsole& console, LiveCycle& cycle)
    : QWidget(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint), console_(console), cycle_(cycle)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("USB comm"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
    setPalette(palette);
    const TwipScale scale = TwipScale::Of(this);
    setFixedSize(scale.X(kWidth), scale.Y(kHeight));
    BuildLog();
    BuildCommandButtons();
    BuildLinkButtons();
    BuildWindowButtons();
}

void ConsoleWindow::WhenLinkFree(std::function<void()> action)
{
    RunUserAction(console_.Link(), std::move(action));
}

void ConsoleWindow::BuildLog()
{
    log_ = Named<QPlainTextEdit>(this, QStringLiteral("Text1"));
    PlaceTwips(log_, 120, 120, kWidth - 240, 5300);
    log_->setReadOnly(true);
    log_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont font = log_->font();
    font.setPointSize(12);
    log_->setFont(font);
    status_ = Named<QLabel>(this, QStringLiteral("Label1"));
    PlaceTwips(status_, 120, 5520, kWidth - 240, 660);
    status_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    status_->setWordWrap(true);
    status_->setAutoFillBackground(true);
}

QPushButton* ConsoleWindow::Button(const QString& name, const QString& caption, const QString& tooltip, double x,
                                   double y)
{
    auto* button = Named<QPushButton>(this, name, caption);
    PlaceTwips(button, x, y, kButtonWidth, kButtonHeight);
    button->setToolTip(tooltip);
    button->setAutoDefault(false);
    return button;
}

void ConsoleWindow::BuildCommandButtons()
{
    for (int i = 0; i < ServiceConsole::kCommandCount; ++i) {
        const double x = 120 + (i % kCommandsPerRow) * kColumnStep;
        const double y = kCommandsTop + (i / kCommandsPerRow) * kRowStep;
        QPushButton* button = Button(Indexed("Command6", i), ServiceConsole::CommandCaption(i), QString(), x, y);
        button->setEnabled(!ServiceConsole::CommandNeedsServiceLogin(i));
        connect(button, &QPushButton::clicked, this, [this, i] { WhenLinkFree([this, i] { console_.PressCommand(i); }); });
    }
}

void ConsoleWindow::BuildLinkButtons()
{
    const double y = kCommandsTop + 3 * kRowStep + 180;
    auto* open = Button(QStringLiteral("Command2"), QStringLiteral("&Open COM"), QStringLiteral("open USB communication"), 120, y);
    connect(open, &QPushButton::clicked, this, [this] { WhenLinkFree([this] { cycle_.OpenCom(); }); });
    auto* close = Button(QStringLiteral("Command1"), QStringLiteral("&Close COM"), QStringLiteral("close USB communication"),
                         120 + kColumnStep, y);
    connect(close, &QPushButton::clicked, this, [this] { WhenLinkFree([this] { cycle_.CloseCom(); }); });
    // The caption follows the timer, whichever part of the program starts or stops it.
    auto* stopStart = Button(QStringLiteral("Command7"), LiveCycle::StopStartCaption(cycle_.Running()),
                             QStringLiteral("STOP/START communication"), 120 + 2 * kColumnStep, y);
    // Queued like every action on the link: START in the middle of a
    // download or a settings sequence would let ticks in while it waits, so
    // the press takes effect once what holds the probe has ended.
    connect(stopStart, &QPushButton::clicked, this, [this] {
        const bool run = !cycle_.Running();
        RunUserAction(console_.Link(), {}, [this, run] { cycle_.SetRunning(run); });
    });
    connect(&cycle_, &LiveCycle::runningChanged, stopStart,
            [stopStart](bool running) { stopStart->setText(LiveCycle::StopStartCaption(running)); });
    auto* clear = Button(QStringLiteral("Command5"), QStringLiteral("C&lear text"), QStringLiteral("clear text in text box"),
                         120 + 3 * kColumnStep, y);
    connect(clear, &QPushButton::clicked, this, [this] { console_.ClearText(); });
}

void ConsoleWindow::BuildWindowButtons()
{
    const double y = kCommandsTop + 4 * kRowStep + 360;
    auto* boot = Button(QStringLiteral("Command8"), QStringLiteral("BootLoader"), QStringLiteral("go to BOOTLOADR"), 120, y);
    connect(boot, &QPushButton::clicked, this, [this] { WhenLinkFree([this] { console_.BootLoader(); }); });
    auto* reset = Button(QStringLiteral("Command9"), QStringLiteral("Reset"), QStringLiteral("RESET go back from BOOTLOADER"),
                         120 + kColumnStep, y);
    connect(reset, &QPushButton::clicked, this, [this] { WhenLinkFree([this] { console_.Reset(); }); });
    auto* upgrade = Button(QStringLiteral("Command10"), QStringLiteral("Upgrade"), QStringLiteral("UPGRADE firmware"),
                           120 + 2 * kColumnStep, y);
    connect(upgrade, &QPushButton::clicked, this, &ConsoleWindow::upgradeRequested);
    auto* mini = Button(QStringLiteral("Command3"), QStringLiteral("&Mini"), QString(), 120 + 4 * kColumnStep, y);
    connect(mini, &QPushButton::clicked, this, [this] { console_.Mini(); });
    auto* exit = Button(QStringLiteral("Command4"), QStringLiteral("&Exit"), QString(), 120 + 5 * kColumnStep, y);
    connect(exit, &QPushButton::clicked, this, &ConsoleWindow::exitRequested);
}

void ConsoleWindow::Load()
{
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().topLeft());
    showMinimized();
    cycle_.Start();
}

void ConsoleWindow::AppendText(const QString& text)
{
    log_->moveCursor(QTextCursor::End);
    log_->insertPlainText(ShownText(text));
    log_->verticalScrollBar()->setValue(log_->verticalScrollBar()->maximum());
}

void ConsoleWindow::ClearText()
{
    log_->clear();
}

void ConsoleWindow::SetStatus(const QString& text)
{
    status_->setText(ShownText(text));
}

void ConsoleWindow::EnableServiceCommands()
{
    for (int i = 0; i < ServiceConsole::kCommandCount; ++i) {
        if (QWidget* button = Control(this, Indexed("Command6", i)))
            button->setEnabled(true);
    }
}

void ConsoleWindow::SetWindowState(ConsoleWindowState state)
{
    switch (state) {
    case ConsoleWindowState::Hidden:
        if (!isHidden())
            hide();
        break;
    case ConsoleWindowState::Normal:
        if (isHidden() || isMinimized())
            showNormal();
        break;
    case ConsoleWindowState::Minimised:
        if (isHidden() || !isMinimized())
            showMinimized();
        break;
    }
}

void ConsoleWindow::closeEvent(QCloseEvent* event)
{
    // The window has no close box; only the program's exit closes it.
    if (closeAllowed_)
        event->accept();
    else
        event->ignore();
}

}  // namespace kestrel
