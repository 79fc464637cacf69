// Para and Uziv, the service and measurement parameters windows, opened the
// ways the program opens them and talking to the simulated probe.
#include "config/service_parameters.h"
#include "config/ui/measurement_parameters_window.h"
#include "config/ui/service_parameters_window.h"
#include "shell/string_table.h"
#include "widgets/user_dialogs.h"
#include "widgets/named_widgets.h"
#include "desktop/program_fixture.h"
#include "support/sim_process.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace kestrel::test {
namespace {

constexpr int kProbeDeadlineMs = 30000;
const QStringList kServiceFields{"TextD1", "TextD2", "TextD3", "TextKakoA", "TextKakoAC", "TextLim", "TextZisk", "TextOfs"};
// What the simulated KAVOR holds before a test writes anything.
const QStringList kKavorServiceBlock{"12", "45", "80", "1850", "2100", "300", "100", "10"};

// The window of that name while it is on screen.
QDialog* VisibleWindow(const QString& name)
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName() == name && window->isVisible())
            return qobject_cast<QDialog*>(window);
    }
    return nullptr;
}

int VisibleWindowCount(const QString& name)
{
    int count = 0;
    for (QWidget* window : QApplication::topLevelWidgets())
        count += window->objectName() == name && window->isVisible();
    return count;
}

QString Text(QWidget* window, const QString& field)
{
    return window->findChild<QLineEdit*>(field)->text();
}

QStringList Texts(QWidget* window, const QStringList& fields)
{
    QStringList texts;
    for (const QString& field : fields)
        texts << Text(window, field);
    return texts;
}

void SetText(QWidget* window, const QString& field, const QString& text)
{
    window->findChild<QLineEdit*>(field)->setText(text);
}

void Press(QWidget* window, int button)
{
    window->findChild<QAbstractButton*>(Indexed("jcbutton3", button))->click();
}

void Type(QWidget* field, const QString& keys)
{
    for (const QChar key : keys) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(key));
        QApplication::sendEvent(field, &press);
    }
}

// A desktop program connected to a simulated probe, in English. Its live
// cycle is held unless the test wants it, so only the windows talk to the
// probe; the console's service buttons are enabled as a service login
// leaves them.
class ParameterWindows : public ::testing::Test {
protected:
    void Connect(const char* preset, bool loggedIn, bool liveCycle = false)
    {
        sim_ = std::make_unique<SimProcess>(QStringList{QStringLiteral("--preset"), QLatin1String(preset)});
        ASSERT_TRUE(sim_->started());
        f_ = std::make_unique<ProgramFixture>(QStringList{sim_->ptyPath()});
        DesktopProgram& program = f_->Make();
        QObject::connect(&program, &DesktopProgram::goodTick, [this] { ++goodTicks_; });
        program.Start();
        program.ApplyLanguage(1);
        ASSERT_TRUE(WaitUntil([this] { return goodTicks_ > 0; }, kProbeDeadlineMs));
        if (!liveCycle)
            program.Cycle().StopTimer();
        program.State().LoggedIn = loggedIn;
        program.State().AccessLevel = loggedIn ? 2 : 0;
        program.Frontend().enableServiceCommands();
    }
    DesktopProgram& Program() { return *f_->program; }
    ScriptedDialogs& Dialogs() { return f_->dialogs; }

    // "w" (7) or "u" (9) of the console; the window it opened, once it has
    // read the probe.
    QDialog* OpenFromConsole(int command, const QString& window)
    {
        Program().Form1().findChild<QPushButton*>(Indexed("Command6", command))->click();
        EXPECT_TRUE(f_->Settle());
        return VisibleWindow(window);
    }
    // A button of a window, and what it asked of the probe done.
    void Press(QWidget* window, int button)
    {
        test::Press(window, button);
        EXPECT_TRUE(f_->Settle());
    }
    QDialog* OpenPara() { return OpenFromConsole(7, QStringLiteral("Para")); }
    QDialog* OpenUziv() { return OpenFromConsole(9, QStringLiteral("Uziv")); }

    std::unique_ptr<SimProcess> sim_;  // outlives the program that talks to it
    std::unique_ptr<ProgramFixture> f_;
    int goodTicks_ = 0;
};

TEST_F(ParameterWindows, ParaWithoutTheLoginShowsTheValuesButCannotWrite)
{
    ASSERT_NO_FATAL_FAILURE(Connect("kavor", false));
    QDialog* para = OpenPara();
    ASSERT_NE(para, nullptr);
    OpenPara();  // a second press brings the same window forward
    EXPECT_EQ(VisibleWindowCount(QStringLiteral("Para")), 1);
    EXPECT_FALSE(para->isModal());
    EXPECT_EQ(para->windowTitle(), QStringLiteral("Parameters"));
    EXPECT_EQ(Texts(para, kServiceFields), kKavorServiceBlock);
    for (const QString& field : kServiceFields)
        EXPECT_FALSE(para->findChild<QLineEdit*>(field)->isEnabled()) << field.toStdString();
    EXPECT_FALSE(para->findChild<QWidget*>(QStringLiteral("jcbutton3(1)"))->isEnabled());
    auto* load = para->findChild<QToolButton*>(QStringLiteral("jcbutton3(0)"));
    auto* cancel = para->findChild<QToolButton*>(QStringLiteral("jcbutton3(2)"));
    EXPECT_EQ(load->text(), QStringLiteral("&Load"));
    EXPECT_EQ(load->toolTip(), QStringLiteral("read parameters"));
    EXPECT_EQ(cancel->text(), QStringLiteral("&Cancel"));
    EXPECT_EQ(cancel->toolTip(), QStringLiteral("closing"));

    SetText(para, QStringLiteral("TextZisk"), QStringLiteral("7"));
    Press(para, 0);
    EXPECT_EQ(Text(para, QStringLiteral("TextZisk")), QStringLiteral("100"));
    const QPointer<QDialog> watched(para);
    Press(para, 2);
    EXPECT_EQ(VisibleWindow(QStringLiteral("Para")), nullptr);
    // What the program's own event loop does on its next turn.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watched.isNull());
}

// The block rules limit what is sent; the fields then show what the probe
// holds, and a fresh window reads the same back.
TEST_F(ParameterWindows, ParaWritesWhatTheBlockRulesLet)
{
    struct Case {
        const char* field;
        const char* typed;
        const char* held;
    };
    const Case cases[] = {{"TextZisk", "0", "100"}, {"TextOfs", "60", "10"}, {"TextKakoA", "12345", "10000"},
                          {"TextD2", "99", "99"}};
    ASSERT_NO_FATAL_FAILURE(Connect("kavor", true));
    QDialog* para = OpenPara();
    ASSERT_NE(para, nullptr);
    EXPECT_TRUE(para->findChild<QWidget*>(QStringLiteral("jcbutton3(1)"))->isEnabled());
    for (const Case& c : cases)
        SetText(para, QLatin1String(c.field), QLatin1String(c.typed));
    Dialogs().yesNoAnswers = {true};
    Press(para, 1);
    EXPECT_EQ(Dialogs().questions, QStringList{QStringLiteral("kestrelGAUGE: ") + LocalText(71, 1)});
    for (const Case& c : cases)
        EXPECT_EQ(Text(para, QLatin1String(c.field)), QLatin1String(c.held)) << c.field;

    Press(para, 2);
    para = OpenPara();
    ASSERT_NE(para, nullptr);
    for (const Case& c : cases)
        EXPECT_EQ(Text(para, QLatin1String(c.field)), QLatin1String(c.held)) << "re-read " << c.field;

    Program().LogOut();
    EXPECT_EQ(VisibleWindow(QStringLiteral("Para")), nullptr);
}

TEST_F(ParameterWindows, ParaRefusesAFieldItsVariableCannotHoldAndSendsNothing)
{
    ASSERT_NO_FATAL_FAILURE(Connect("kavor", true));
    QDialog* para = OpenPara();
    ASSERT_NE(para, nullptr);
    SetText(para, QStringLiteral("TextD1"), QStringLiteral("300"));
    SetText(para, QStringLiteral("TextZisk"), QStringLiteral("50"));
    Dialogs().yesNoAnswers = {true};
    Press(para, 1);
    ASSERT_EQ(Dialogs().messages.size(), 1);
    const QString message = Dialogs().messages.first().text;
    EXPECT_TRUE(message.contains(ServiceFieldName(ServiceField::Threshold1, 1))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("(TextD1): 300"))) << message.toStdString();
    EXPECT_TRUE(Dialogs().questions.isEmpty());
    EXPECT_EQ(Text(para, QStringLiteral("TextD1")), QStringLiteral("300"));  // left for the user to correct

    Press(para, 0);
    EXPECT_EQ(Texts(para, kServiceFields), kKavorServiceBlock);
}

// Cancel pressed while the probe has not yet answered the opening W: the
// window goes (Qt deletes it before the W gives up), and the late end of
// the load touches nothing of it.
TEST_F(ParameterWindows, ParaClosedWhileLoadingStaysClosed)
{
    ASSERT_NO_FATAL_FAILURE(Connect("kavor", true));
    ASSERT_TRUE(sim_->control(QStringLiteral("fault noreply W")));
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (QDialog* loading = VisibleWindow(QStringLiteral("Para"))) {
            closer.stop();
            Press(loading, 2);
        }
    });
    closer.start(10);
    OpenPara();
    EXPECT_FALSE(closer.isActive());
    EXPECT_EQ(VisibleWindow(QStringLiteral("Para")), nullptr);

    QDialog* para = OpenPara();
    ASSERT_NE(para, nullptr);
    EXPECT_EQ(Texts(para, kServiceFields), kKavorServiceBlock);
}

struct HvCase {
    const char* preset;
    bool hasSwitch;
};

class ParaHvSwitch : public ParameterWindows, public ::testing::WithParamInterface<HvCase> {};

TEST_P(ParaHvSwitch, TheTickBoxIsOpenOnlyOnProbesWithTheSwitch)
{
    const HvCase c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Connect(c.preset, true));
    QDialog* para = OpenPara();
    ASSERT_NE(para, nullptr);
    auto* hv = para->findChild<QCheckBox*>(QStringLiteral("Check2"));
    EXPECT_EQ(hv->isEnabled(), c.hasSwitch);
    EXPECT_EQ(para->findChild<QLabel*>(QStringLiteral("Label1(8)"))->isEnabled(), c.hasSwitch);
    EXPECT_TRUE(para->findChild<QLineEdit*>(QStringLiteral("TextD1"))->isEnabled());
    if (!c.hasSwitch)
        return;
    ASSERT_EQ(hv->checkState(), Qt::Checked);
    hv->click();
    EXPECT_EQ(Program().State().HvSwitch, HvSwitchState::Unchecked);
    Dialogs().yesNoAnswers = {true};
    Press(para, 1);
    EXPECT_EQ(hv->checkState(), Qt::Unchecked);  // as the probe sent it back
}

INSTANTIATE_TEST_SUITE_P(Models, ParaHvSwitch,
                         ::testing::Values(HvCase{"kavor", false}, HvCase{"kavor9t", true}),
                         [](const auto& info) { return std::string(info.param.preset); });

TEST_F(ParameterWindows, UzivWritesItsOwnLimitsWithoutAsking)
{
    ASSERT_NO_FATAL_FAILURE(Connect("kavor", false));
    QDialog* uziv = OpenUziv();
    ASSERT_NE(uziv, nullptr);
    EXPECT_FALSE(uziv->isModal());
    EXPECT_TRUE(uziv->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(uziv->windowTitle(), QStringLiteral("Measurement"));
    const QStringList fields{"Text7", "Text6", "Text3", "Text1"};
    EXPECT_EQ(Texts(uziv, fields), (QStringList{"300", "60", "60", "0"}));
    EXPECT_TRUE(uziv->findChild<QRadioButton*>(QStringLiteral("Option1(0)"))->isChecked());

    SetText(uziv, QStringLiteral("Text6"), QStringLiteral("255"));
    SetText(uziv, QStringLiteral("Text3"), QStringLiteral("800"));
    uziv->findChild<QRadioButton*>(QStringLiteral("Option1(1)"))->setChecked(true);
    Press(uziv, 1);
    EXPECT_TRUE(Dialogs().questions.isEmpty());
    EXPECT_EQ(Texts(uziv, fields), (QStringList{"300", "250", "720", "0"}));

    Press(uziv, 2);
    uziv = OpenUziv();
    ASSERT_NE(uziv, nullptr);
    EXPECT_EQ(Texts(uziv, fields), (QStringList{"300", "250", "720", "0"}));
    EXPECT_TRUE(uziv->findChild<QRadioButton*>(QStringLiteral("Option1(1)"))->isChecked());

    // A time zone beyond one byte is refused before anything changes.
    SetText(uziv, QStringLiteral("Text1"), QStringLiteral("300"));
    SetText(uziv, QStringLiteral("Text6"), QStringLiteral("100"));
    Press(uziv, 1);
    ASSERT_EQ(Dialogs().messages.size(), 1);
    EXPECT_TRUE(Dialogs().messages.first().text.startsWith(QStringLiteral("Time zone (Text1): 300")))
        << Dialogs().messages.first().text.toStdString();
    EXPECT_EQ(Text(uziv, QStringLiteral("Text6")), QStringLiteral("100"));
    Press(uziv, 0);
    EXPECT_EQ(Texts(uziv, fields), (QStringList{"300", "250", "720", "0"}));
}

TEST_F(ParameterWindows, TheSettingsTabOpensParaModallyWithTheCycleHeld)
{
    ASSERT_NO_FATAL_FAILURE(Connect("kavor", false, true));
    ASSERT_TRUE(Program().Cycle().TimerRunning());
    bool cycleHeld = false;
    QStringList shown;
    Dialogs().onModal = [&](QDialog& dialog) {
        cycleHeld = !Program().Cycle().TimerRunning();
        EXPECT_TRUE(f_->Settle());  // the window is on screen while it reads the probe
        shown = Texts(&dialog, kServiceFields);
        Press(&dialog, 2);
        return QDialog::Rejected;
    };
    f_->Find<QToolButton>(QStringLiteral("jcbutton4(2)"))->click();
    // Opened from the event loop, so never inside a command's wait.
    ASSERT_TRUE(WaitUntil([&] { return !Dialogs().modalWindows.isEmpty() && Program().Cycle().TimerRunning(); }));
    EXPECT_EQ(Dialogs().modalWindows, QStringList{QStringLiteral("Para")});
    EXPECT_TRUE(cycleHeld);
    EXPECT_EQ(shown, kKavorServiceBlock);
    EXPECT_TRUE(Program().Cycle().TimerRunning());
    EXPECT_EQ(VisibleWindow(QStringLiteral("Para")), nullptr);
}

// Key rules and looks, no probe needed: the windows are built on an idle link.
TEST(ParameterWindowFields, TakeTheKeysTheirRulesAllow)
{
    struct Case {
        const char* window;
        const char* field;
        const char* typed;
        const char* shown;
    };
    const Case cases[] = {
        {"Para", "TextD1", "1x2", "12"},     {"Para", "TextD1", "1234", "123"},
        {"Para", "TextKakoA", "123456", "12345"}, {"Para", "TextLim", "1234567", "1234567"},
        {"Uziv", "Text7", "4-5.", "45"},     {"Uziv", "Text6", "2500", "250"},
        {"Uziv", "Text1", "ab", "ab"},
    };
    ProgramFixture f;
    DesktopProgram& program = f.Make();  // Czech, the first start's language
    ServiceParametersWindow para(program.Link());
    MeasurementParametersWindow uziv(program.Link());
    for (const Case& c : cases) {
        QWidget* window = QLatin1String(c.window) == QLatin1String("Para") ? static_cast<QWidget*>(&para) : &uziv;
        auto* field = window->findChild<QLineEdit*>(QLatin1String(c.field));
        ASSERT_NE(field, nullptr) << c.field;
        field->clear();
        Type(field, QLatin1String(c.typed));
        EXPECT_EQ(field->text(), QLatin1String(c.shown)) << c.field << " " << c.typed;
        EXPECT_TRUE(field->alignment() & Qt::AlignRight) << c.field;
    }
    auto* threshold = para.findChild<QLineEdit*>(QStringLiteral("TextD1"));
    EXPECT_EQ(threshold->palette().color(QPalette::Base), QColor(220, 220, 220));
    EXPECT_EQ(threshold->palette().color(QPalette::Text), QColor(Qt::black));
    EXPECT_EQ(threshold->toolTip(), QString::fromUtf8("První diskriminace 1 až 96"));
    EXPECT_EQ(para.findChild<QToolButton*>(QStringLiteral("jcbutton3(1)"))->text(),
              ShownText(LocalText(19, 0)).trimmed());
    EXPECT_TRUE(para.windowFlags() & Qt::Tool);
    EXPECT_FALSE(para.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));

    // Focus selects the whole number, so typing replaces it.
    threshold->setText(QStringLiteral("42"));
    QFocusEvent focus(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(threshold, &focus);
    EXPECT_TRUE(WaitUntil([&] { return threshold->selectedText() == QStringLiteral("42"); }));
}

// The keyboard alone: Tab walks the fields top to bottom and then the
// buttons, and Escape in a number field closes the window as Cancel does.
TEST(ParameterWindowFields, TabFollowsTheRowsAndEscapeClosesLikeCancel)
{
    ProgramFixture f;
    DesktopProgram& program = f.Make();
    const auto key = [](QWidget* to, Qt::Key k) {
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, k == Qt::Key_Escape ? QStringLiteral("\x1b") : QString(u'\t'));
        QApplication::sendEvent(to, &press);
    };
    struct Case {
        QPointer<QDialog> window;
        QStringList order;
    };
    const Case cases[] = {
        {new ServiceParametersWindow(program.Link()),
         kServiceFields + QStringList{"Check2", "jcbutton3(0)", "jcbutton3(1)", "jcbutton3(2)"}},
        {new MeasurementParametersWindow(program.Link()),
         {"Text7", "Text6", "Text3", "Option1(0)", "Text1", "jcbutton3(0)", "jcbutton3(1)", "jcbutton3(2)"}},
    };
    for (const Case& c : cases) {
        c.window->show();
        c.window->activateWindow();
        ASSERT_TRUE(WaitUntil([&] { return c.window->isActiveWindow(); })) << c.order.first().toStdString();
        auto* first = c.window->findChild<QWidget*>(c.order.first());
        first->setFocus();
        QStringList walked{first->objectName()};
        for (int i = 1; i < c.order.size(); ++i) {
            ASSERT_NE(QApplication::focusWidget(), nullptr) << walked.join(u' ').toStdString();
            key(QApplication::focusWidget(), Qt::Key_Tab);
            walked << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString());
        }
        // Disabled controls (no login, no HV switch) are passed over.
        QStringList expected;
        for (const QString& name : c.order) {
            if (c.window->findChild<QWidget*>(name)->isEnabled())
                expected << name;
        }
        walked = walked.mid(0, expected.size());
        EXPECT_EQ(walked, expected) << c.window->objectName().toStdString();
        first->setFocus();
        key(first, Qt::Key_Escape);
        EXPECT_TRUE(WaitUntil([&] { return c.window.isNull(); })) << c.order.first().toStdString();
    }
}

}  // namespace
}  // namespace kestrel::test
