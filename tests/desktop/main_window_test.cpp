// Form5: its named controls, the language switch, the layout rules and the
// window-level behaviour.
#include "archive/report_texts.h"
#include "archive/ui/archive_page.h"
#include "shell/string_table.h"
#include "support/report_archive.h"
#include "desktop/help_key.h"
#include "desktop/main_window.h"
#include "desktop/program_fixture.h"
#include "widgets/twips.h"
#include "widgets/user_dialogs.h"

#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QRadioButton>
#include <QScreen>
#include <QSettings>
#include <QTabWidget>
#include <QTableView>
#include <QTabBar>
#include <QToolButton>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace kestrel::test {
namespace {

QStringList Names(const char* base, std::initializer_list<int> indexes)
{
    QStringList names;
    for (int i : indexes)
        names << QStringLiteral("%1(%2)").arg(QLatin1String(base)).arg(i);
    return names;
}

TEST(MainWindow, EveryNamedControlExists)
{
    ProgramFixture f;
    f.Make();
    QStringList labels = Names("Label3", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14})
        + Names("Label7", {0, 1, 2}) + Names("Label8", {0, 1, 2, 3, 4, 5, 6})
        + Names("lbl1", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14});
    labels << QStringLiteral("Image1") << QStringLiteral("Label1") << QStringLiteral("Label2") << QStringLiteral("Label4")
           << QStringLiteral("Label5") << QStringLiteral("Label6") << Names("Image3", {0, 1, 2, 3});
    for (const QString& name : labels)
        EXPECT_NE(f.Find<QLabel>(name), nullptr) << name.toStdString();
    const QStringList buttons = Names("jcbutton1", {0, 1, 2, 3, 4, 5}) + Names("jcbutton2", {0, 1, 2, 3})
        + Names("jcbutton3", {0, 1}) + Names("jcbutton4", {0, 1, 2, 3, 4});
    for (const QString& name : buttons)
        EXPECT_NE(f.Find<QToolButton>(name), nullptr) << name.toStdString();
    for (const QString& name : Names("Text1", {0, 1, 2, 3}) + Names("Text2", {0, 1}))
        EXPECT_NE(f.Find<QLineEdit>(name), nullptr) << name.toStdString();
    for (const QString& name : {QStringLiteral("Picture5"), QStringLiteral("panel"), QStringLiteral("Picture2"),
                                QStringLiteral("Picture1"), QStringLiteral("Picture4(0)")})
        EXPECT_NE(f.Find(name), nullptr) << name.toStdString();
    for (const QString& name : {QStringLiteral("ecGraph1"), QStringLiteral("ecGraph2"), QStringLiteral("ecGraph3")})
        EXPECT_NE(f.Find<QChartView>(name), nullptr) << name.toStdString();
    EXPECT_NE(f.Find<QTableView>(QStringLiteral("Grid1")), nullptr);
    EXPECT_NE(f.Find<QListView>(QStringLiteral("List1")), nullptr);
    EXPECT_NE(f.Find<QListWidget>(QStringLiteral("List2")), nullptr);
    EXPECT_NE(f.Find<QCheckBox>(QStringLiteral("Check2")), nullptr);
    EXPECT_NE(f.Find<QRadioButton>(QStringLiteral("Option1(0)")), nullptr);
    EXPECT_NE(f.Find<QRadioButton>(QStringLiteral("Option1(1)")), nullptr);
    auto* menu = f.Find<QMenu>(QStringLiteral("menu"));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->actions().size(), 3);

    auto* tabs = f.Find<QTabWidget>(QStringLiteral("SSTab1"));
    ASSERT_NE(tabs, nullptr);
    // The four pages of the working copy, then the lasting archive's.
    ASSERT_EQ(tabs->count(), 5);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(tabs->widget(i)->objectName(), QStringLiteral("Picture3(%1)").arg(i));
    EXPECT_EQ(tabs->widget(4)->objectName(), QStringLiteral("ArchiveTab"));
}

TEST(MainWindow, PickersAreFilledInOrder)
{
    ProgramFixture f;
    f.Make();
    auto* languages = f.Find<QComboBox>(QStringLiteral("ImageCombo1"));
    ASSERT_NE(languages, nullptr);
    ASSERT_EQ(languages->count(), 4);
    const QStringList keys{QStringLiteral("CZ"), QStringLiteral("EN"), QStringLiteral("DE"), QStringLiteral("IT")};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(languages->itemText(i), keys[i]);
        EXPECT_FALSE(languages->itemIcon(i).isNull());
    }
    auto* zones = f.Find<QComboBox>(QStringLiteral("ComboUTC"));
    ASSERT_NE(zones, nullptr);
    ASSERT_EQ(zones->count(), 25);
    EXPECT_EQ(zones->itemText(0), QStringLiteral("UTC - 12:00"));
    EXPECT_EQ(zones->itemText(11), QStringLiteral("UTC - 01:00"));
    EXPECT_EQ(zones->itemText(12), QStringLiteral("UTC + 00:00"));
    EXPECT_EQ(zones->itemText(24), QStringLiteral("UTC + 12:00"));
}

TEST(MainWindow, ChoosingEnglishRelabelsAndIsRemembered)
{
    ProgramFixture f;
    f.Started();
    auto* tabs = f.Find<QTabWidget>(QStringLiteral("SSTab1"));
    EXPECT_EQ(tabs->tabText(1), QString::fromUtf8("&Graf"));  // a first start is Czech

    f.Find<QComboBox>(QStringLiteral("ImageCombo1"))->setCurrentIndex(1);

    EXPECT_EQ(f.program->State().LanguageIndex, 1);
    const QStringList english{QStringLiteral("&Data"), QStringLiteral("&Chart"), QStringLiteral("&Spectra"),
                              QStringLiteral("&Settings")};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(tabs->tabText(i), english[i]);
    EXPECT_EQ(f.Find<QLabel>(QStringLiteral("Label3(0)"))->text(), QStringLiteral("Current Rn-222 concentration:\n"));
    EXPECT_EQ(f.Find<QLabel>(QStringLiteral("Label3(1)"))->text(), QStringLiteral("Current temperature:"));
    EXPECT_EQ(f.Find<QToolButton>(QStringLiteral("jcbutton1(1)"))->toolTip(), QStringLiteral("read records from the probe"));
    EXPECT_EQ(f.Find<QToolButton>(QStringLiteral("jcbutton1(5)"))->text(), QStringLiteral("&Show data"));
    EXPECT_EQ(QSettings(f.SettingsFile(), QSettings::IniFormat).value(QStringLiteral("Properties/Language")).toString(),
              QStringLiteral("1"));

    // The next start comes up in English.
    f.program.reset();
    f.Started();
    EXPECT_EQ(f.Find<QTabWidget>(QStringLiteral("SSTab1"))->tabText(1), QStringLiteral("&Chart"));
    EXPECT_EQ(f.Find<QComboBox>(QStringLiteral("ImageCombo1"))->currentIndex(), 1);
}

TEST(MainWindow, EveryLanguageLabelsItsOwnTexts)
{
    ProgramFixture f;
    DesktopProgram& program = f.Started();
    auto* tabs = f.Find<QTabWidget>(QStringLiteral("SSTab1"));
    for (int16_t language = 0; language < 4; ++language) {
        program.ApplyLanguage(language);
        EXPECT_EQ(tabs->tabText(0), QStringLiteral("&Data")) << language;
        EXPECT_EQ(tabs->tabText(3), ShownText(LocalText(14, language))) << language;
        EXPECT_EQ(f.Find<QLabel>(QStringLiteral("lbl1(4)"))->text(), ShownText(LocalText(44, language))) << language;
        EXPECT_EQ(f.Find<QComboBox>(QStringLiteral("ImageCombo1"))->toolTip(), ShownText(LocalText(1017, language)));
    }
}

// No probe has answered yet: the history grid's header already speaks the
// window's language, and follows a switch.
TEST(MainWindow, TheHistoryHeaderSpeaksTheWindowsLanguageBeforeAnyProbe)
{
    ProgramFixture f;
    DesktopProgram& program = f.Started();
    ASSERT_EQ(program.State().LanguageIndex, 0);
    auto* grid = f.Find<QTableView>(QStringLiteral("Grid1"));
    ASSERT_NE(grid, nullptr);
    const auto header = [grid](int column) { return grid->model()->headerData(column, Qt::Horizontal).toString(); };
    for (int16_t language : {0, 2, 3, 1}) {
        if (language != 0)
            program.ApplyLanguage(language);
        EXPECT_EQ(header(0), LocalText(33, language)) << language;
        EXPECT_EQ(header(1), LocalText(34, language)) << language;
        EXPECT_EQ(header(8), LocalText(5, language) + QStringLiteral("(°C)")) << language;
        EXPECT_EQ(header(11), LocalText(32, language)) << language;
    }
}

// Delivered through the application, as the window system's wheel would be:
// the widget under the pointer first, then its parents.
void TurnWheel(QWidget* widget, int notches)
{
    const QPointF inside = QRectF(widget->rect()).center();
    QWheelEvent wheel(inside, widget->mapToGlobal(inside), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &wheel);
}

TEST(MainWindow, TheWheelOverTheLanguagePickerOrTheTabStripChangesNothing)
{
    ProgramFixture f;
    f.Started();
    f.Find<QComboBox>(QStringLiteral("ImageCombo1"))->setCurrentIndex(1);
    auto* tabs = f.Find<QTabWidget>(QStringLiteral("SSTab1"));
    for (int notches : {-1, -3, 1, 3}) {
        TurnWheel(f.Find<QComboBox>(QStringLiteral("ImageCombo1")), notches);
        TurnWheel(tabs->tabBar(), notches);
        EXPECT_EQ(f.program->State().LanguageIndex, 1) << notches;
        EXPECT_EQ(tabs->currentIndex(), 0) << notches;
    }
    EXPECT_EQ(QSettings(f.SettingsFile(), QSettings::IniFormat).value(QStringLiteral("Properties/Language")).toString(),
              QStringLiteral("1"));
}

TEST(MainWindow, AnUnknownLanguageChangesNothing)
{
    ProgramFixture f;
    DesktopProgram& program = f.Started();
    program.ApplyLanguage(1);
    f.dialogs.messages.clear();

    program.ApplyLanguage(4);

    ASSERT_EQ(f.dialogs.messages.size(), 1);
    EXPECT_EQ(f.dialogs.messages[0].text, QStringLiteral("Sorry, this language is not supported."));
    EXPECT_EQ(f.dialogs.messages[0].icon, QMessageBox::Information);
    EXPECT_EQ(program.State().LanguageIndex, 1);
    EXPECT_EQ(f.Find<QTabWidget>(QStringLiteral("SSTab1"))->tabText(1), QStringLiteral("&Chart"));
    EXPECT_EQ(program.Settings().Text(QStringLiteral("Language")), QStringLiteral("1"));
}

TEST(MainWindow, AStoredLanguageOutOfRangeFallsBackToCzech)
{
    ProgramFixture f;
    QSettings(f.SettingsFile(), QSettings::IniFormat).setValue(QStringLiteral("Properties/Language"), QStringLiteral("7"));
    DesktopProgram& program = f.Started();
    EXPECT_TRUE(f.dialogs.messages.isEmpty());
    EXPECT_EQ(program.State().LanguageIndex, 0);
    EXPECT_EQ(f.Find<QTabWidget>(QStringLiteral("SSTab1"))->tabText(1), QStringLiteral("&Graf"));
}

TEST(MainWindow, ShrinkingBelowTheMinimumSnapsBack)
{
    ProgramFixture f;
    MainWindow& window = f.Started().Form5();
    window.showNormal();
    window.resize(200, 150);
    QApplication::processEvents();
    const TwipScale scale = TwipScale::Of(&window);
    EXPECT_GE(window.width(), scale.X(14100) - (window.frameGeometry().width() - window.width()));
    EXPECT_GE(window.height(), scale.Y(8500) - (window.frameGeometry().height() - window.height()));
}

TEST(MainWindow, LayoutFollowsTheWindowSize)
{
    ProgramFixture f;
    MainWindow& window = f.Started().Form5();
    window.showNormal();
    window.resize(1500, 900);
    QApplication::processEvents();
    const TwipScale scale = TwipScale::Of(&window);
    auto* tabs = f.Find<QTabWidget>(QStringLiteral("SSTab1"));
    EXPECT_NEAR(tabs->width(), scale.X(std::abs(scale.TwipsX(1500) - 480)), 1);
    EXPECT_NEAR(tabs->height(), scale.Y(std::abs(scale.TwipsY(900) - 1680 - 1350)), 1);
    auto* exitButton = f.Find(QStringLiteral("jcbutton1(0)"));
    auto* first = f.Find(QStringLiteral("jcbutton1(1)"));
    EXPECT_NEAR(exitButton->x(), 1500 - first->width() - first->x(), 1);
    auto* clock = f.Find(QStringLiteral("Label2"));
    EXPECT_NEAR(clock->x(), scale.X(std::abs(scale.TwipsX(1500) - scale.TwipsX(clock->width()) - 500)), 1);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("kestrelGAUGE ver.: ") + QStringLiteral(KESTREL_VERSION));
}

TEST(MainWindow, CloseBoxAndCtrlXAskBeforeExiting)
{
    ProgramFixture f;
    DesktopProgram& program = f.Started();
    MainWindow& window = program.Form5();

    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible());
    ASSERT_NE(program.OpenExitWindow(), nullptr);
    EXPECT_EQ(program.OpenExitWindow()->objectName(), QStringLiteral("Form2"));
    EXPECT_TRUE(program.Cycle().TimerRunning());
    program.OpenExitWindow()->reject();
    ASSERT_TRUE(WaitUntil([&] { return program.OpenExitWindow() == nullptr; }));

    // Ctrl+X reaches the window before the focused field could cut text.
    auto* field = f.Find<QLineEdit>(QStringLiteral("Text1(0)"));
    field->setText(QStringLiteral("123"));
    field->selectAll();
    QKeyEvent ctrlX(QEvent::KeyPress, Qt::Key_X, Qt::ControlModifier);
    QApplication::sendEvent(field, &ctrlX);
    EXPECT_NE(program.OpenExitWindow(), nullptr);
    EXPECT_EQ(field->text(), QStringLiteral("123"));
    EXPECT_FALSE(QFile::exists(f.PlacementFile()));
}

TEST(MainWindow, BatteryTooltipShowsTheVoltage)
{
    ProgramFixture f;
    DesktopProgram& program = f.Started();
    program.State().BatteryVoltage = 3950;
    auto* label = f.Find<QLabel>(QStringLiteral("Label5"));
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(label, &enter);
    EXPECT_EQ(label->toolTip(), QStringLiteral("Uacu = 3.95 (V)"));
}

TEST(MainWindow, DoubleClickOnTheClockRestoresAMaximisedWindow)
{
    ProgramFixture f;
    MainWindow& window = f.Started().Form5();
    window.showMaximized();
    ASSERT_TRUE(WaitUntil([&] { return window.isMaximized(); }));
    const QSize screen = window.screen()->geometry().size();

    auto* clock = f.Find(QStringLiteral("Label2"));
    QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(2, 2), clock->mapToGlobal(QPointF(2, 2)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(clock, &click);

    ASSERT_TRUE(WaitUntil([&] { return !window.isMaximized(); }));
    // A small screen's 3/4 x 4/5 may lie below the smallest normal window.
    EXPECT_EQ(window.width(), std::max(screen.width() * 3 / 4, window.minimumWidth()));
    EXPECT_EQ(window.height(), std::max(screen.height() * 4 / 5, window.minimumHeight()));

    QApplication::sendEvent(clock, &click);
    EXPECT_TRUE(WaitUntil([&] { return window.isMaximized(); }));
}

TEST(MainWindow, ProbeDisplaysGoToTheirLabels)
{
    ProgramFixture f;
    DesktopProgram& program = f.Started();
    GuiFrontend& fe = program.Frontend();
    fe.showProbeField(ProbeField::DeviceCode, QStringLiteral("KAVOR"));
    fe.showProbeField(ProbeField::Serial, QStringLiteral("KV1"));
    fe.showProbeField(ProbeField::RnNow, QStringLiteral("123"));
    fe.showProbeField(ProbeField::ProbeTime, QStringLiteral("01/02/2024 10:11:12"));
    fe.showProbeField(ProbeField::PcTime, QStringLiteral("02/02/2024 10:11:12"));
    fe.setMainStatus(QStringLiteral("Probe s / n:\r\nKV1"));
    fe.setIndicatorVisible(Indicator::HvSwitch, true);
    fe.setLinkBusyIcon(false);

    EXPECT_EQ(f.Find<QLabel>(QStringLiteral("Label8(0)"))->text(), QStringLiteral("KAVOR"));
    EXPECT_EQ(f.Find<QLabel>(QStringLiteral("Label8(2)"))->text(), QStringLiteral("KV1"));
    EXPECT_EQ(f.Find<QLabel>(QStringLiteral("Label3(6)"))->text(), QStringLiteral("123"));
    EXPECT_EQ(f.Find<QLabel>(QStringLiteral("Label2"))->text(), QStringLiteral("01/02/2024 10:11:12"));
    EXPECT_EQ(f.Find<QLabel>(QStringLiteral("Label4"))->text(), QStringLiteral("01/02/2024 10:11:12"));
    EXPECT_EQ(f.Find<QLineEdit>(QStringLiteral("Text1(3)"))->text(), QStringLiteral("02/02/2024 10:11:12"));
    EXPECT_EQ(f.Find<QLabel>(QStringLiteral("Label1"))->text(), QStringLiteral("Probe s / n: KV1"));
    EXPECT_FALSE(f.Find(QStringLiteral("Image3(2)"))->isHidden());
    EXPECT_TRUE(f.Find(QStringLiteral("Image3(3)"))->isHidden());
    EXPECT_TRUE(f.Find(QStringLiteral("Image3(0)"))->isHidden());
    EXPECT_FALSE(f.Find(QStringLiteral("Image3(1)"))->isHidden());
}


// The archive tab of a program just started: its first visit and a change of
// language show the figures of the range on screen.
TEST(MainWindow, TheArchiveTabShowsItsFiguresOnTheFirstVisitAndInEveryLanguage)
{
    ProgramFixture f;
    ASSERT_TRUE(FillReportArchive(f.options.dataDirectory, 72));
    DesktopProgram& program = f.Started();
    program.Form5().findChild<QTabWidget*>(QStringLiteral("SSTab1"))->setCurrentIndex(4);
    auto* figures = program.Archive().findChild<QLabel*>(QStringLiteral("ArchiveSummary"));
    for (int16_t language : {int16_t(0), int16_t(2), int16_t(3), int16_t(1)}) {
        if (language != 0)
            program.ApplyLanguage(language);
        const QString mean = archive::ReportText(archive::TextId::Mean, language).toHtmlEscaped();
        EXPECT_TRUE(WaitUntil([&] { return figures->text().contains(mean) && figures->text().contains(u"Bq/m³"); }))
            << language << ": " << figures->text().toStdString();
    }
}

// F1 opens the guide at the topic of the tab or window it was pressed in,
// in Czech for the Czech program and in English for the languages the
// guide does not have yet.
TEST(MainWindow, F1OpensTheGuideAtTheTopicInFocus)
{
    ProgramFixture f;
    DesktopProgram& program = f.Started();
    QTemporaryDir guide;
    for (const char* language : {"en", "cs"}) {
        QDir(guide.path()).mkpath(QLatin1String(language));
        QFile page(guide.filePath(QLatin1String(language) + QStringLiteral("/index.html")));
        ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    }
    program.Help().SetGuideFolder(guide.path());
    QList<QUrl> opened;
    program.Help().SetOpener([&](const QUrl& page) { opened << page; });
    auto* tabs = program.Form5().findChild<QTabWidget*>(QStringLiteral("SSTab1"));
    const auto pressF1 = [](QWidget* in) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
        QApplication::sendEvent(in, &press);
    };
    struct Case {
        int16_t language;
        int tab;
        const char* page;
        const char* topic;
    };
    for (const Case& c : {Case{0, 4, "cs/index.html", "archive"}, Case{2, 3, "en/index.html", "settings"},
                          Case{1, 1, "en/index.html", "history"}}) {
        program.ApplyLanguage(c.language);
        tabs->setCurrentIndex(c.tab);
        opened.clear();
        pressF1(tabs->currentWidget());
        ASSERT_EQ(opened.size(), 1) << c.page;
        QUrl expected = QUrl::fromLocalFile(guide.filePath(QLatin1String(c.page)));
        expected.setFragment(QLatin1String(c.topic));
        EXPECT_EQ(opened.first(), expected) << c.page;
    }
    opened.clear();
    pressF1(&program.Form1());
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first().fragment(), QStringLiteral("service"));
}

}  // namespace
}  // namespace kestrel::test
