/*
 * Builds a frameless, always-on-top tool window from labels laid out in twips and centres it on
 * the primary screen. The constructor sizes the window, then builds the picture, the texts and the
 * hover links in that order. Hovering a label makes it bold, and moving over the bare window makes
 * both labels normal again. Clicking the message emits continueClicked and closes the window,
 * which then deletes itself. SplashHandle holds the single window through a QPointer, which
 * becomes null after that deletion, so the next Show builds a fresh window.
 */
#include "shell/ui/splash_window.h"

#include "shell/string_table.h"
#include "widgets/click_label.h"
#include "widgets/icons.h"
#include "widgets/named_widgets.h"
#include "widgets/twips.h"
#include "widgets/user_dialogs.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>

namespace kestrel {

namespace {

constexpr double kWidth = 8205;
constexpr double kHeight = 6405;

// Each text starts 2400 twips from the left and ends 300 twips short of the right edge, so it is
// kWidth - 2700 = 5505 twips wide. It wraps from the top left at the given point size. A caller
// may place it again afterwards.
ClickLabel* TextLabel(QWidget* parent, const QString& name, const QString& text, double y, double height, double points)
{
    auto* label = Named<ClickLabel>(parent, name, text);
    PlaceTwips(label, 2400, y, kWidth - 2700, height);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPointSizeF(points);
    label->setFont(font);
    return label;
}

void CentreOnScreen(QWidget* window)
{
    // Without a primary screen the window stays where Qt put it. Otherwise the window's centre is
    // moved onto the centre of the screen's available area.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        window->move(screen->availableGeometry().center() - window->rect().center());
}

}  // namespace

SplashWindow::SplashWindow(int16_t languageIndex)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("frmSplash"));
    // Closing deletes the window, which empties SplashHandle's QPointer, so IsOpen and Get report
    // it gone.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("kestrelGAUGE"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::WindowText, QColor(0x1f, 0x3a, 0x5f));
    setPalette(palette);
    resize(TwipScale::Of(this).X(kWidth), TwipScale::Of(this).Y(kHeight));
    BuildPicture();
    BuildTexts(languageIndex);
    ConnectHover();
    // Without tracking, mouseMoveEvent arrives only while a button is held, and the bold labels
    // would never be reset.
    setMouseTracking(true);
    CentreOnScreen(this);
}

void SplashWindow::BuildPicture()
{
    auto* picture = Named<ClickLabel>(this, QStringLiteral("Image2"));
    PlaceTwips(picture, 300, 600, 1800, 1800);
    picture->setPixmap(DrawPicture(Picture::Logo, picture->width()));
    // The lambda on the next line reads hint_ when it fires, not when it is connected, so it is
    // valid even though BuildTexts sets hint_ after this method runs.
    connect(picture, &ClickLabel::doubleClicked, this, &QWidget::showMinimized);
    connect(picture, &ClickLabel::entered, this, [this] { SetBold(hint_, false); });
}

void SplashWindow::BuildTexts(int16_t languageIndex)
{
    TextLabel(this, QStringLiteral("lblProductName"), QStringLiteral("kestrelGAUGE"), 600, 700, 26);
    TextLabel(this, QStringLiteral("lblVersion"), QStringLiteral("Ver: ") + QStringLiteral(KESTREL_VERSION), 1350, 400, 12);
    TextLabel(this, QStringLiteral("lblComments"),
              QStringLiteral("Live values, records, spectra and settings of the radon probe"), 1800, 700, 10);
    TextLabel(this, QStringLiteral("lblCompany"), QStringLiteral("kestrelGAUGE developers"), 2550, 400, 10);
    // TextLabel's narrow placement is replaced by the full width between 300-twip margins, and the
    // text is centred. Its click is the only way to emit continueClicked.
    message_ = TextLabel(this, QStringLiteral("Label1"), QString(), 3300, 1400, 12);
    PlaceTwips(message_, 300, 3300, kWidth - 600, 1400);
    message_->setAlignment(Qt::AlignCenter);
    connect(message_, &ClickLabel::clicked, this, [this] {
        emit continueClicked();
        close();
    });
    hint_ = TextLabel(this, QStringLiteral("Label2"), ShownText(LocalText(64, languageIndex)), 5700, 400, 9);
    // The hint is moved down from 5700 to 5800 twips and widened to the same full width as the
    // message.
    PlaceTwips(hint_, 300, 5800, kWidth - 600, 400);
    connect(hint_, &ClickLabel::doubleClicked, this, &QWidget::showMinimized);
    auto* cancel = Named<QPushButton>(this, QStringLiteral("Command1"), ShownText(LocalText(1018, languageIndex)));
    PlaceTwips(cancel, (kWidth - 3000) / 2, 4800, 3000, 450);
    // The cancel button is built hidden and is placed centred in the 3000-twip-wide slot (kWidth -
    // 3000) / 2.
    cancel->hide();
}

void SplashWindow::ConnectHover()
{
    // The lambdas read message_ and hint_, which are null until BuildTexts has run, so the
    // constructor must call that first.
    connect(message_, &ClickLabel::entered, this, [this] { SetBold(message_, true); });
    connect(hint_, &ClickLabel::entered, this, [this] { SetBold(hint_, true); });
}

void SplashWindow::mouseMoveEvent(QMouseEvent* event)
{
    // The mouse over the bare window: both labels normal again.
    SetBold(message_, false);
    SetBold(hint_, false);
    QWidget::mouseMoveEvent(event);
}

void SplashWindow::SetBold(QLabel* label, bool bold)
{
    QFont font = label->font();
    font.setBold(bold);
    label->setFont(font);
}

void SplashWindow::SetMessage(const QString& text)
{
    message_->setText(ShownText(text));
}

SplashWindow* SplashHandle::Show(int16_t languageIndex)
{
    // A closed window that is still waiting for deletion counts as not open, so a new window
    // replaces it in splash_.
    if (!IsOpen())
        splash_ = new SplashWindow(languageIndex);
    // An already open window is shown and raised again, which brings it back above the other
    // windows.
    splash_->show();
    splash_->raise();
    return splash_.data();
}

void SplashHandle::Close()
{
    if (!splash_.isNull())
        splash_->close();
}

}  // namespace kestrel
