#include "shell/ui/login_window.h"

#include "shell/string_table.h"
#include "widgets/click_label.h"
#include "widgets/icons.h"
#include "widgets/named_widgets.h"
#include "widgets/twips.h"
#include "widgets/user_dialogs.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

namespace kestrel {

namespace {

constexpr double kWidth = 4680;
constexpr double kHeight = 1950;
const QColor kFieldGrey(220, 220, 220);

void PaintGrey(QWidget* widget)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base, kFieldGrey);
    palette.setColor(QPalette::Button, kFieldGrey);
    palette.setColor(QPalette::Text, Qt::black);
    widget->setPalette(palette);
}

}  // namespace

LoginWindow::LoginWindow(int16_t languageIndex, TryPassword tryPassword, std::function<void()> cancelLogin)
    : QDialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      tryPassword_(std::move(tryPassword)),
      cancelLogin_(std::move(cancelLogin))
{
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(QStringLiteral("Login"));
    const TwipScale scale = TwipScale::Of(this);
    setFixedSize(scale.X(kWidth), scale.Y(kHeight));
    BuildPasswordRow(languageIndex);
    BuildButtons();
    BuildAccessKeyButtons();
    // The window sees its keys before its controls: Enter anywhere is OK.
    qApp->installEventFilter(this);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

void LoginWindow::BuildPasswordRow(int16_t languageIndex)
{
    // The label only names the box: it never fills in a password.
    auto* caption = Named<ClickLabel>(this, Indexed("lblLabels", 1), ShownText(LocalText(16, languageIndex)));
    PlaceTwips(caption, 105, 300, 1200, 300);
    caption->setAlignment(Qt::AlignRight | Qt::AlignTop);
    password_ = Named<QLineEdit>(this, QStringLiteral("txtPassword"));
    PlaceTwips(password_, 1380, 270, 2325, 345);
    password_->setEchoMode(QLineEdit::Password);
    password_->setToolTip(QStringLiteral("enter password"));
    PaintGrey(password_);
    clearText_ = Named<QLineEdit>(this, QStringLiteral("Text1"));
    clearText_->setGeometry(password_->geometry());
    clearText_->setReadOnly(true);
    clearText_->setFocusPolicy(Qt::NoFocus);
    PaintGrey(clearText_);
    clearText_->hide();
    auto* showPassword = Named<ClickLabel>(this, QStringLiteral("Image1"));
    PlaceTwips(showPassword, 3825, 270, 345, 345);
    showPassword->setPixmap(DrawPicture(Picture::ShowPassword, showPassword->height()));
    connect(showPassword, &ClickLabel::pressed, this, [this] {
        clearText_->setText(password_->text());
        clearText_->show();
    });
    connect(showPassword, &ClickLabel::released, this, [this] {
        clearText_->hide();
        clearText_->clear();
    });
}

void LoginWindow::BuildButtons()
{
    auto* ok = PictureButton(this, Indexed("jcbutton1", 0), Picture::Ok);
    ok->setToolTip(QStringLiteral("Ok"));
    PlaceTwips(ok, 1380, 900, 900, 600);
    auto* cancel = PictureButton(this, Indexed("jcbutton1", 1), Picture::Cancel);
    cancel->setToolTip(QStringLiteral("Cancel"));
    PlaceTwips(cancel, 2805, 900, 900, 600);
    connect(ok, &QToolButton::clicked, this, &LoginWindow::Ok);
    connect(cancel, &QToolButton::clicked, this, &LoginWindow::Cancel);
}

// Two-state buttons below the visible area: only their access keys reach them.
void LoginWindow::BuildAccessKeyButtons()
{
    const char* captions[] = {"&Ok", "&Cancel"};
    void (LoginWindow::*actions[])() = {&LoginWindow::Ok, &LoginWindow::Cancel};
    for (int i = 0; i < 2; ++i) {
        auto* button = Named<QPushButton>(this, Indexed("Check1", i), QLatin1String(captions[i]));
        button->setCheckable(true);
        button->setAutoDefault(false);
        PaintGrey(button);
        PlaceTwips(button, 105 + i * 1500, kHeight + 300, 1400, 375);
        ConnectPushBehaviour(button, actions[i]);
    }
}

// A press that leaves the button down only releases it; the release acts.
void LoginWindow::ConnectPushBehaviour(QPushButton* button, void (LoginWindow::*action)())
{
    connect(button, &QPushButton::toggled, this, [this, button, action](bool down) {
        if (down)
            button->setChecked(false);
        else
            (this->*action)();
    });
}

void LoginWindow::Ok()
{
    if (tryPassword_ && tryPassword_(password_->text()) > 0) {
        accept();
        return;
    }
    password_->setFocus();
    password_->selectAll();
}

void LoginWindow::Cancel()
{
    reject();
}

void LoginWindow::reject()
{
    if (cancelLogin_)
        cancelLogin_();
    QDialog::reject();
}

bool LoginWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType()
        || static_cast<QWidget*>(watched)->window() != this)
        return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        Ok();
        return true;
    }
    return false;
}

}  // namespace kestrel
