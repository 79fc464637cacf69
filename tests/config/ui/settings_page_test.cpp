// The settings page of Form5 against the simulated probe: entering the tab
// reads the probe's settings into the page's controls.
#include "desktop/main_window.h"
#include "desktop/program_fixture.h"
#include "support/sim_process.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRadioButton>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace kestrel::test {
namespace {

constexpr int kProbeDeadlineMs = 30000;

struct EntryCase {
    const char* preset;
    int baudRate;
    bool methodShown;
};

class SettingsPageEntry : public ::testing::TestWithParam<EntryCase> {};

TEST_P(SettingsPageEntry, ShowsTheMethodOptionsOnlyAt19200)
{
    const EntryCase c = GetParam();
    SimProcess sim({QStringLiteral("--preset"), QLatin1String(c.preset)});
    ASSERT_TRUE(sim.started());
    ProgramFixture f({sim.ptyPath()});
    DesktopProgram& program = f.Make();
    int goodTicks = 0;
    QObject::connect(&program, &DesktopProgram::goodTick, [&] { ++goodTicks; });
    program.Start();
    ASSERT_TRUE(WaitUntil([&] { return goodTicks > 0; }, kProbeDeadlineMs));
    ASSERT_EQ(program.State().BaudRate, c.baudRate);
    auto* interval = f.Find<QLineEdit>(QStringLiteral("Text1(1)"));
    auto* probeClock = f.Find<QLabel>(QStringLiteral("Label4"));
    interval->clear();

    program.Form5().Tabs()->setCurrentIndex(3);
    ASSERT_TRUE(f.Settle());

    for (const char* name : {"lbl1(7)", "Option1(0)", "Option1(1)"})
        EXPECT_EQ(!f.Find(QLatin1String(name))->isHidden(), c.methodShown) << name;
    if (c.methodShown) {
        EXPECT_NE(f.Find<QRadioButton>(QStringLiteral("Option1(0)"))->isChecked(),
                  f.Find<QRadioButton>(QStringLiteral("Option1(1)"))->isChecked());
    }
    // The user block arrived in the fields, the probe clock beside the PC's.
    bool number = false;
    EXPECT_GE(interval->text().toInt(&number), 1);
    EXPECT_TRUE(number) << interval->text().toStdString();
    EXPECT_FALSE(f.Find<QLineEdit>(QStringLiteral("Text1(3)"))->text().isEmpty());
    EXPECT_NE(probeClock->text(), QStringLiteral("?"));
    EXPECT_EQ(program.State().CurrentTab, 3);
    EXPECT_TRUE(program.Cycle().TimerRunning());
}

INSTANTIATE_TEST_SUITE_P(Baud, SettingsPageEntry,
                         ::testing::Values(EntryCase{"kavor", 19200, true}, EntryCase{"meltika-sd", 115200, false}),
                         [](const auto& info) { return std::string(info.param.preset) == "kavor" ? "Baud19200" : "Baud115200"; });

// What the user types into a number field is limited at once, no probe needed.
TEST(SettingsPageFields, TypingBeyondALimitShowsTheLimit)
{
    struct Case {
        const char* field;
        const char* typed;
        const char* shown;
    };
    ProgramFixture f;
    f.Make();
    for (const Case& c : {Case{"Text1(1)", "300", "255"}, Case{"Text1(1)", "42", "42"}, Case{"Text1(2)", "0", "1"}}) {
        auto* field = f.Find<QLineEdit>(QLatin1String(c.field));
        ASSERT_NE(field, nullptr) << c.field;
        field->clear();
        field->setFocus();
        for (const QChar ch : QString::fromLatin1(c.typed)) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(field, &press);
        }
        EXPECT_EQ(field->text(), QLatin1String(c.shown)) << c.field << " " << c.typed;
    }
}

// A click into a number field selects its whole text, as Tab does, so the
// next digits replace the number.
TEST(SettingsPageFields, AClickSelectsTheWholeNumber)
{
    ProgramFixture f;
    DesktopProgram& program = f.Started();
    MainWindow& window = program.Form5();
    window.Tabs()->setCurrentIndex(3);
    ASSERT_TRUE(f.Settle());  // the entry's reading of the probe has been shown
    window.show();
    window.activateWindow();
    ASSERT_TRUE(WaitUntil([&] { return window.isActiveWindow(); }));
    for (const char* name : {"Text1(0)", "Text1(1)", "Text1(2)"}) {
        f.Find<QWidget>(QStringLiteral("jcbutton3(0)"))->setFocus();  // elsewhere first
        auto* field = f.Find<QLineEdit>(QLatin1String(name));
        field->setText(QStringLiteral("42"));
        // A click as the application delivers it: the focus first, for the
        // mouse, then the press that places the cursor, then the release.
        field->setFocus(Qt::MouseFocusReason);
        const QPointF inside(field->width() / 2.0, field->height() / 2.0);
        QMouseEvent press(QEvent::MouseButtonPress, inside, field->mapToGlobal(inside), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(field, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, inside, field->mapToGlobal(inside), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(field, &release);
        EXPECT_TRUE(WaitUntil([&] { return field->selectedText() == QStringLiteral("42"); }, 2000)) << name;
    }
}

}  // namespace
}  // namespace kestrel::test
