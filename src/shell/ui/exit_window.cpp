#include "shell/ui/exit_window.h"

#include "shell/string_table.h"
#include "widgets/click_label.h"
#include "widgets/icons.h"
#include "widgets/named_widgets.h"
#include "widgets/twips.h"
#include "widgets/user_dialogs.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>

namespace kestrel {

namespace {

constexpr double kWidth = 6105;
constexpr double kHeight = 2175;
constexpr double kTitleHeight = 375;
// Our own texts of the string table: tooltips and spoken names of OK and Cancel.
constexpr int kOkTip = 210;
constexpr int kCancelTip = 211;
constexpr int kOkName = 212;
constexpr int kCancelName = 213;

class TitleStrip : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const double band = height() / double(ExitWindow::kTitleBands);
        for (int i = 0; i < ExitWindow::kTitleBands; ++i)
            painter.fillRect(QRectF(0, i * band, width(), band), ExitWindow::BandColour(i));
    }
};

}  // namespace

QColor ExitWindow::BandColour(int band)
{
    const int level = std::max(0, 255 - 2 * band);
    return QColor(level, level, level);
}

ExitWindow::ExitWindow(int16_t languageIndex)
    : QDialog(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("Form2"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(ShownText(LocalText(37, languageIndex)));
    const TwipScale scale = TwipScale::Of(this);
    setFixedSize(scale.X(kWidth), scale.Y(kHeight));
    BuildTitle(languageIndex);
    auto* question = Named<QLabel>(this, QStringLiteral("Label1"), ShownText(LocalText(9, languageIndex)));
    PlaceTwips(question, 360, 600, kWidth - 720, 600);
    question->setAlignment(Qt::AlignCenter);
    QFont font = question->font();
    font.setPointSizeF(11);
    question->setFont(font);
    BuildButtons(languageIndex);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

void ExitWindow::BuildTitle(int16_t languageIndex)
{
    auto* strip = new TitleStrip(this);
    strip->setObjectName(QStringLiteral("titleStrip"));
    PlaceTwips(strip, 0, 0, kWidth, kTitleHeight);
    auto* title = Named<ClickLabel>(strip, QStringLiteral("Label6"), ShownText(LocalText(37, languageIndex)));
    title->setGeometry(strip->rect().adjusted(TwipScale::Of(this).X(120), 0, 0, 0));
    title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    new WindowDragHandle(title);
}

// Keyboard users get the same two buttons: the focus starts on OK, Tab
// moves it, Enter presses the one in focus and Escape cancels.
void ExitWindow::BuildButtons(int16_t languageIndex)
{
    ok_ = PictureButton(this, Indexed("jcbutton1", 0), Picture::Ok);
    PlaceTwips(ok_, kWidth / 2 - 1200, 1320, 900, 600);
    auto* cancel = PictureButton(this, Indexed("jcbutton1", 1), Picture::Cancel);
    PlaceTwips(cancel, kWidth / 2 + 300, 1320, 900, 600);
    const int texts[2][2] = {{kOkTip, kOkName}, {kCancelTip, kCancelName}};
    QToolButton* buttons[2] = {ok_, cancel};
    for (int i = 0; i < 2; ++i) {
        buttons[i]->setToolTip(LocalText(texts[i][0], languageIndex));
        buttons[i]->setAccessibleName(LocalText(texts[i][1], languageIndex));
        buttons[i]->setFocusPolicy(Qt::StrongFocus);
    }
    setTabOrder(ok_, cancel);
    connect(ok_, &QToolButton::clicked, this, [this] {
        emit exitConfirmed();
        accept();
    });
    connect(cancel, &QToolButton::clicked, this, &QDialog::reject);
}

void ExitWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A frameless tool window is not given the focus by every window manager.
    raise();
    activateWindow();
    ok_->setFocus(Qt::ActiveWindowFocusReason);
}

void ExitWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        auto* focused = qobject_cast<QToolButton*>(focusWidget());
        (focused ? focused : ok_)->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace kestrel
