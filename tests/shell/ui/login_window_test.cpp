// frmLogin and the lock buttons of the settings page.
#include "acquisition/ui/console_window.h"
#include "shell/login.h"
#include "shell/login_passwords.h"
#include "shell/ui/login_window.h"
#include "desktop/main_window.h"
#include "desktop/program_fixture.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSettings>
#include <QToolButton>

#include <gtest/gtest.h>

namespace kestrel::test {
namespace {

// A password of the tests' own, accepted at the full service level once its
// digest is in the settings; the program's real service passwords never
// appear in a test.
const QString kTestServicePassword = QStringLiteral("kite-over-the-marsh");

void UseTestServicePassword(const QString& settingsFile)
{
    QSettings settings(settingsFile, QSettings::IniFormat);
    settings.setValue(QStringLiteral("Properties/") + kServiceHashesKey,
                      ServicePasswordEntry(kTestServicePassword, QByteArrayLiteral("test-salt"), 10));
}

void PressEnter(QWidget* widget)
{
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(widget, &enter);
}

void Mouse(QWidget* widget, QEvent::Type type)
{
    const QPointF at(2, 2);
    QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

struct LoginProbe {
    QStringList tried;
    int cancels = 0;
    int grant = 0;
};

TEST(LoginWindow, ShowsAMaskedPasswordBoxAndNeverFillsItIn)
{
    LoginWindow window(1, [](const QString&) { return 0; }, {});
    EXPECT_EQ(window.objectName(), QStringLiteral("frmLogin"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Login"));
    auto* caption = window.findChild<QLabel*>(QStringLiteral("lblLabels(1)"));
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->text(), QStringLiteral("Password"));
    auto* password = window.findChild<QLineEdit*>(QStringLiteral("txtPassword"));
    ASSERT_NE(password, nullptr);
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    EXPECT_EQ(password->toolTip(), QStringLiteral("enter password"));
    EXPECT_EQ(password->palette().color(QPalette::Base), QColor(220, 220, 220));
    for (const char* name : {"Text1", "Image1", "jcbutton1(0)", "jcbutton1(1)", "Check1(0)", "Check1(1)"})
        EXPECT_NE(window.findChild<QWidget*>(QLatin1String(name)), nullptr) << name;

    Mouse(caption, QEvent::MouseButtonPress);
    Mouse(caption, QEvent::MouseButtonRelease);
    EXPECT_TRUE(password->text().isEmpty());
}

TEST(LoginWindow, EnterActsAsOkAndAWrongPasswordKeepsTheWindowOpen)
{
    LoginProbe probe;
    LoginWindow window(1, [&](const QString& p) { probe.tried << p; return 0; }, {});
    window.show();
    auto* password = window.findChild<QLineEdit*>(QStringLiteral("txtPassword"));
    password->setText(QStringLiteral("wrong"));
    window.findChild<QWidget*>(QStringLiteral("jcbutton1(0)"))->setFocus();

    PressEnter(window.findChild<QWidget*>(QStringLiteral("jcbutton1(0)")));

    EXPECT_EQ(probe.tried, QStringList{QStringLiteral("wrong")});
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.focusWidget(), password);
}

TEST(LoginWindow, EachPressOfAnAccessKeyButtonActsOnce)
{
    LoginProbe probe;
    probe.grant = 0;
    LoginWindow window(1, [&](const QString& p) { probe.tried << p; return probe.grant; }, [&] { ++probe.cancels; });
    window.show();
    auto* ok = window.findChild<QPushButton*>(QStringLiteral("Check1(0)"));
    ok->click();
    EXPECT_EQ(probe.tried.size(), 1);
    EXPECT_FALSE(ok->isChecked());
    ok->click();
    EXPECT_EQ(probe.tried.size(), 2);

    auto* cancel = window.findChild<QPushButton*>(QStringLiteral("Check1(1)"));
    cancel->click();
    EXPECT_EQ(probe.cancels, 1);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.result(), QDialog::Rejected);
}

TEST(LoginWindow, HoldingThePictureShowsThePassword)
{
    LoginWindow window(1, [](const QString&) { return 0; }, {});
    window.show();
    window.findChild<QLineEdit*>(QStringLiteral("txtPassword"))->setText(QStringLiteral("abc123"));
    auto* clear = window.findChild<QLineEdit*>(QStringLiteral("Text1"));
    auto* picture = window.findChild<QWidget*>(QStringLiteral("Image1"));
    EXPECT_TRUE(clear->isHidden());
    Mouse(picture, QEvent::MouseButtonPress);
    EXPECT_FALSE(clear->isHidden());
    EXPECT_EQ(clear->text(), QStringLiteral("abc123"));
    Mouse(picture, QEvent::MouseButtonRelease);
    EXPECT_TRUE(clear->isHidden());
    EXPECT_TRUE(clear->text().isEmpty());
}

TEST(Login, AServicePasswordOpensTheConsoleAndItsCommands)
{
    ProgramFixture f;
    UseTestServicePassword(f.SettingsFile());
    DesktopProgram& program = f.Started();
    f.dialogs.onModal = [](QDialog& dialog) {
        dialog.findChild<QLineEdit*>(QStringLiteral("txtPassword"))->setText(kTestServicePassword);
        PressEnter(dialog.findChild<QWidget*>(QStringLiteral("txtPassword")));
        return QDialog::Rejected;
    };

    f.Find<QToolButton>(QStringLiteral("jcbutton4(0)"))->click();

    EXPECT_EQ(f.dialogs.modalWindows, QStringList{QStringLiteral("frmLogin")});
    EXPECT_TRUE(program.State().LoggedIn);
    EXPECT_EQ(program.State().AccessLevel, 2);
    EXPECT_TRUE(f.Find(QStringLiteral("jcbutton4(0)"))->isHidden());
    EXPECT_FALSE(f.Find(QStringLiteral("jcbutton4(1)"))->isHidden());
    ConsoleWindow& console = program.Form1();
    EXPECT_TRUE(console.isVisible());
    EXPECT_FALSE(console.isMinimized());
    for (int i = 0; i < 17; ++i)
        EXPECT_TRUE(console.findChild<QWidget*>(QStringLiteral("Command6(%1)").arg(i))->isEnabled()) << i;

    // Logout hides the console; the opened commands stay open.
    f.Find<QToolButton>(QStringLiteral("jcbutton4(1)"))->click();
    EXPECT_FALSE(program.State().LoggedIn);
    EXPECT_FALSE(f.Find(QStringLiteral("jcbutton4(0)"))->isHidden());
    EXPECT_TRUE(f.Find(QStringLiteral("jcbutton4(1)"))->isHidden());
    EXPECT_TRUE(console.isHidden());
    EXPECT_TRUE(console.findChild<QWidget*>(QStringLiteral("Command6(16)"))->isEnabled());
}

TEST(Login, AWrongPasswordIsToldInEnglishAndCzechOnly)
{
    struct Case {
        int16_t language;
        int messages;
        QString title;
    };
    for (const Case& c : {Case{1, 1, QStringLiteral("Login")}, Case{0, 1, QString::fromUtf8("Přihlášení")},
                          Case{2, 0, QString()}, Case{3, 0, QString()}}) {
        ProgramFixture f;
        DesktopProgram& program = f.Started();
        program.ApplyLanguage(c.language);
        program.State().ProbeSerial = QByteArrayLiteral("KV00012345");
        // A number that is not the probe's code.
        const QString wrong = QString::number((ProbePasswordCode(program.State().ProbeSerial) + 1) % 256);
        f.dialogs.messages.clear();
        bool stayedOpen = false;
        f.dialogs.onModal = [&](QDialog& dialog) {
            auto* password = dialog.findChild<QLineEdit*>(QStringLiteral("txtPassword"));
            password->setText(wrong);
            PressEnter(password);
            stayedOpen = dialog.isVisible() && dialog.focusWidget() == password;
            return QDialog::Rejected;
        };
        program.LogIn();
        EXPECT_TRUE(stayedOpen) << c.language;
        ASSERT_EQ(f.dialogs.messages.size(), c.messages) << c.language;
        if (c.messages) {
            EXPECT_EQ(f.dialogs.messages[0].title, c.title);
            EXPECT_EQ(f.dialogs.messages[0].icon, QMessageBox::Critical);
        }
        EXPECT_FALSE(program.State().LoggedIn);
        EXPECT_EQ(program.State().AccessLevel, 0);
        EXPECT_FALSE(f.Find(QStringLiteral("jcbutton4(0)"))->isHidden());
    }
}

TEST(Login, TheProbeCodeGivesTheLowerLevel)
{
    ProgramFixture f;
    DesktopProgram& program = f.Started();
    program.State().ProbeSerial = QByteArrayLiteral("KV00012345");
    const QString code = QString::number(ProbePasswordCode(program.State().ProbeSerial));
    f.dialogs.onModal = [&](QDialog& dialog) {
        dialog.findChild<QLineEdit*>(QStringLiteral("txtPassword"))->setText(code);
        dialog.findChild<QAbstractButton*>(QStringLiteral("jcbutton1(0)"))->click();
        return QDialog::Rejected;
    };
    program.LogIn();
    EXPECT_TRUE(program.State().LoggedIn);
    EXPECT_EQ(program.State().AccessLevel, 1);
    EXPECT_FALSE(f.Find(QStringLiteral("jcbutton4(1)"))->isHidden());
    EXPECT_FALSE(program.Form1().findChild<QWidget*>(QStringLiteral("Command6(16)"))->isEnabled());
}

TEST(Login, TheLoginWindowTakesTheCurrentLanguage)
{
    ProgramFixture f;
    DesktopProgram& program = f.Started();
    program.ApplyLanguage(1);
    QString caption;
    f.dialogs.onModal = [&](QDialog& dialog) {
        caption = dialog.findChild<QLabel*>(QStringLiteral("lblLabels(1)"))->text();
        return QDialog::Rejected;
    };
    program.LogIn();
    EXPECT_EQ(caption, QStringLiteral("Password"));
}

TEST(Login, ResizingKeepsAProbeLoginAtItsLevel)
{
    ProgramFixture f;
    DesktopProgram& program = f.Started();
    program.State().LoggedIn = true;
    program.State().AccessLevel = 1;
    program.Form5().resize(program.Form5().width() + 40, program.Form5().height() + 20);
    QApplication::processEvents();
    EXPECT_EQ(program.State().AccessLevel, 1);
    EXPECT_FALSE(f.Find(QStringLiteral("jcbutton4(1)"))->isHidden());
    EXPECT_TRUE(f.Find(QStringLiteral("jcbutton4(0)"))->isHidden());
}

}  // namespace
}  // namespace kestrel::test
