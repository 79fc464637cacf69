// Every window of the program in every language: each label and caption
// fits the room its control gives it, and no two controls of a German or
// Italian window answer the same Alt letter. A new or longer translation
// that would be clipped, or would steal another control's key, fails here.
#include "acquisition/live_cycle_displays.h"
#include "acquisition/ui/console_window.h"
#include "acquisition/ui/records_dialog.h"
#include "config/ui/measurement_parameters_window.h"
#include "config/ui/service_parameters_window.h"
#include "desktop/main_window.h"
#include "desktop/program_fixture.h"
#include "desktop/window_texts.h"
#include "archive/ui/archive_page.h"
#include "shell/string_table.h"
#include "support/report_archive.h"
#include "shell/ui/exit_window.h"
#include "shell/ui/login_window.h"
#include "shell/ui/splash_window.h"
#include "views/ui/chart_colours_window.h"
#include "widgets/click_label.h"

#include <QEnterEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <memory>

namespace kestrel::test {
namespace {

constexpr int16_t kLanguages[] = {0, 1, 2, 3};
constexpr int16_t kGerman = 2;
constexpr int16_t kItalian = 3;

// A probe that fills every field of the main window with long values.
void ShowBusyProbe(DesktopProgram& program)
{
    ApplicationState& s = program.State();
    Frontend& fe = program.Frontend();
    s.RnConcentration = 123456;
    s.RnLongConcentration = 98765;
    s.RnLongConcentrationAC = 98765;
    s.Temperature = -18;
    s.Humidity = 100;
    s.RecordCount = 240000;
    s.SpectrumCount = 65535;
    ShowLiveValues(s, fe);
    fe.showProbeField(ProbeField::DeviceCode, QStringLiteral("MELTIKA"));
    fe.showProbeField(ProbeField::FirmwareVersion, QStringLiteral("B12"));
    fe.showProbeField(ProbeField::Serial, QStringLiteral("12345678"));
}

// The main window after a switch to the language, shown with each of its tabs.
QWidget* MainWindowIn(DesktopProgram& program, int16_t language)
{
    program.ApplyLanguage(language);
    ShowBusyProbe(program);
    MainWindow& window = program.Form5();
    window.showNormal();
    auto* tabs = window.findChild<QTabWidget*>(QStringLiteral("SSTab1"));
    for (int tab = 0; tabs && tab < tabs->count(); ++tab) {
        tabs->setCurrentIndex(tab);
        QApplication::processEvents();
    }
    return &window;
}

// Every window the program opens, in one language: the main window, the
// console, and the windows the program creates when it opens them.
class ProgramWindows {
public:
    ProgramWindows(DesktopProgram& program, int16_t language)
    {
        windows_ << MainWindowIn(program, language) << &program.Form1();
        Own(std::make_unique<ServiceParametersWindow>(program.Link()));
        Own(std::make_unique<MeasurementParametersWindow>(program.Link()));
        Own(std::make_unique<ChartColoursWindow>(program.State(), program.Settings()));
        Own(std::make_unique<RecordsDialog>(language, LocalText(62, language) + QStringLiteral(" : 240000"),
                                            QStringLiteral("31/12/2026 23:59:59"), QStringLiteral("31/12/2026 23:59:59")));
        Own(std::make_unique<LoginWindow>(language, nullptr, nullptr));
        Own(std::make_unique<ExitWindow>(language));
        auto splash = std::make_unique<SplashWindow>(language);
        splash->SetMessage(LocalText(1, language));
        Own(std::move(splash));
        // The splash window as a download's progress window, cancel button shown.
        program.Frontend().showProgressWindow();
        program.Frontend().setProgressText(LocalText(54, language) + QStringLiteral("12345678 (65535/65535)"),
                                           QStringLiteral(" (65535/65535)"));
        windows_ << program.Splash().Get();
        for (QWidget* window : windows_)
            window->show();
        QApplication::processEvents();
    }

    const QList<QWidget*>& All() const { return windows_; }

private:
    void Own(std::unique_ptr<QWidget> window)
    {
        windows_ << window.get();
        owned_.push_back(std::move(window));
    }

    std::vector<std::unique_ptr<QWidget>> owned_;
    QList<QWidget*> windows_;
};

// The window's texts with the mouse over each of its clickable labels in
// turn: captions that turn bold under the mouse must fit in bold too.
QStringList MisfitsWhileHovering(QWidget* window)
{
    QStringList misfits;
    for (ClickLabel* label : window->findChildren<ClickLabel*>()) {
        QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
        QApplication::sendEvent(label, &enter);
        misfits << MisfitTexts(window);
    }
    misfits.removeDuplicates();
    return misfits;
}

TEST(WindowTexts, EveryCaptionFitsItsControlInEveryLanguage)
{
    ProgramFixture f;
    DesktopProgram& program = f.Started();
    for (int16_t language : kLanguages) {
        ProgramWindows windows(program, language);
        ASSERT_EQ(windows.All().size(), 10);
        for (QWidget* window : windows.All()) {
            ASSERT_NE(window, nullptr);
            const QStringList misfits = MisfitTexts(window) + MisfitsWhileHovering(window);
            EXPECT_TRUE(misfits.isEmpty()) << "language " << language << ":\n"
                                           << misfits.join(u'\n').toStdString();
        }
    }
}

// The archive tab at the smallest size of the main window, with a probe
// listed: every caption and column caption whole, no control squeezed below
// its smallest size, and a chart large enough to read.
TEST(WindowTexts, TheArchiveTabWorksAtTheSmallestWindowInEveryLanguage)
{
    ProgramFixture f;
    ASSERT_TRUE(FillReportArchive(f.options.dataDirectory, 72));
    DesktopProgram& program = f.Started();
    MainWindow& window = program.Form5();
    for (int16_t language : kLanguages) {
        program.ApplyLanguage(language);
        window.showNormal();
        window.resize(window.minimumSize());
        window.findChild<QTabWidget*>(QStringLiteral("SSTab1"))->setCurrentIndex(4);
        QApplication::processEvents();
        QWidget& page = program.Archive();
        QStringList misfits = MisfitTexts(&page);
        for (QWidget* control : page.findChildren<QWidget*>()) {
            if ((qobject_cast<QComboBox*>(control) || qobject_cast<QDateEdit*>(control)
                 || qobject_cast<QAbstractButton*>(control))
                && control->isVisibleTo(&page) && control->width() < control->minimumSizeHint().width())
                misfits << QStringLiteral("%1 squeezed to %2 px").arg(control->objectName()).arg(control->width());
        }
        const QWidget* chart = page.findChild<QWidget*>(QStringLiteral("ArchiveChart"));
        if (chart->height() < 150 || chart->width() < 240)
            misfits << QStringLiteral("chart %1 x %2 px").arg(chart->width()).arg(chart->height());
        EXPECT_TRUE(misfits.isEmpty()) << "language " << language << ":\n" << misfits.join(u'\n').toStdString();
    }
}

TEST(WindowTexts, NoTwoControlsOfAGermanOrItalianWindowShareAnAltLetter)
{
    ProgramFixture f;
    DesktopProgram& program = f.Started();
    for (int16_t language : {kGerman, kItalian}) {
        ProgramWindows windows(program, language);
        for (QWidget* window : windows.All()) {
            const QStringList clashes = AccessLetterClashes(window);
            EXPECT_TRUE(clashes.isEmpty()) << "language " << language << ":\n" << clashes.join(u'\n').toStdString();
        }
    }
}

// Para's English row captions keep the line break of their table text:
// "Threshold no." over " 1", each row tall enough for both lines; Czech
// captions are one line and keep the window at its design height.
TEST(WindowTexts, ServiceParameterCaptionsShowTheirLineBreakWhole)
{
    ProgramFixture f;
    DesktopProgram& program = f.Started();
    int czechHeight = 0;
    for (int16_t language : {0, 1}) {
        program.ApplyLanguage(language);
        ServiceParametersWindow para(program.Link());
        const auto caption = [&para](int row) {
            return para.findChild<QLabel*>(QStringLiteral("Label1(%1)").arg(row));
        };
        if (language == 0) {
            EXPECT_EQ(caption(0)->text(), QStringLiteral("Práh č. 1"));
            czechHeight = para.height();
            continue;
        }
        EXPECT_EQ(caption(0)->text(), QStringLiteral("Threshold no.\n 1"));
        EXPECT_EQ(caption(2)->text(), QStringLiteral("Threshold no.\n 3"));
        EXPECT_EQ(caption(6)->text(), QStringLiteral("Amplification"));
        EXPECT_EQ(caption(8)->text(), QStringLiteral("HV on"));
        EXPECT_GE(caption(0)->height(), 2 * caption(0)->fontMetrics().lineSpacing());
        EXPECT_GT(para.height(), czechHeight);
        // Rows keep apart: no caption reaches into the next row's.
        for (int row = 0; row < 8; ++row)
            EXPECT_LE(caption(row)->geometry().bottom(), caption(row + 1)->geometry().top()) << row;
    }
}

// The checks themselves: a caption made too long, or a second control
// with the same letter, is reported.
TEST(WindowTexts, TheChecksSeeAClippedCaptionAndASharedLetter)
{
    QWidget window;
    window.setObjectName(QStringLiteral("Probe"));
    window.resize(400, 200);
    auto* label = new QLabel(QStringLiteral("A caption far too long for its label"), &window);
    label->setObjectName(QStringLiteral("Label1"));
    label->setGeometry(0, 0, 40, 40);
    auto* twoLines = new QLabel(QStringLiteral("Threshold no.\n 1"), &window);
    twoLines->setObjectName(QStringLiteral("Label2"));
    twoLines->setGeometry(0, 50, 300, twoLines->fontMetrics().height());
    auto* trailingBreak = new QLabel(QStringLiteral("Alarm limit:\n"), &window);
    trailingBreak->setObjectName(QStringLiteral("Label3"));
    trailingBreak->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    trailingBreak->setGeometry(0, 100, 300, trailingBreak->fontMetrics().height());
    // A caption reaching under a right-aligned value: fine while short, not when long.
    auto* caption = new QLabel(QStringLiteral("Concentration of radon over the long term:"), &window);
    caption->setObjectName(QStringLiteral("Label4"));
    caption->setGeometry(0, 120, 390, 25);
    auto* value = new QLabel(QStringLiteral("123456"), &window);
    value->setObjectName(QStringLiteral("Label5"));
    value->setGeometry(caption->fontMetrics().horizontalAdvance(QStringLiteral("Concentration")), 120, 100, 25);
    (new QPushButton(QStringLiteral("&Load"), &window))->setGeometry(0, 150, 100, 30);
    (new QPushButton(QStringLiteral("&List"), &window))->setGeometry(120, 150, 100, 30);
    (new QPushButton(QStringLiteral("&&Mini"), &window))->setGeometry(240, 150, 100, 30);
    window.show();

    QStringList misfits = MisfitTexts(&window);
    ASSERT_EQ(misfits.size(), 3) << misfits.join(u'\n').toStdString();
    EXPECT_TRUE(misfits[0].startsWith(QStringLiteral("Probe/Label1:")) && misfits[0].contains(QStringLiteral("wide")));
    EXPECT_TRUE(misfits[1].startsWith(QStringLiteral("Probe/Label2:")) && misfits[1].contains(QStringLiteral("2 line(s)")));
    EXPECT_TRUE(misfits[2].startsWith(QStringLiteral("Probe/Label4:")) && misfits[2].contains(QStringLiteral("Label5")));
    caption->setText(QStringLiteral("Radon:"));
    misfits = MisfitTexts(&window);
    EXPECT_EQ(misfits.size(), 2) << misfits.join(u'\n').toStdString();
    EXPECT_EQ(AccessLetterClashes(&window), QStringList{QStringLiteral("Probe: Alt+l in &Load, &List")});
}

}  // namespace
}  // namespace kestrel::test
