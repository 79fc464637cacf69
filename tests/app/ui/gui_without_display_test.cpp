// The desktop program answers --version and --help on a machine without a
// display (over ssh, in a package's checks), where opening a window would abort.
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

namespace {

TEST(GuiWithoutDisplay, VersionAndHelpNeedNoWindowSystem)
{
    struct Case {
        const char* option;
        const char* says;
    };
    const Case cases[] = {{"--version", "kestrelgauge " KESTREL_VERSION "\n"}, {"--help", "--simulate"}, {"-h", "--port"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(QString::fromLatin1(name));
        QProcess gui;
        gui.setProcessEnvironment(environment);
        gui.start(QStringLiteral(KESTREL_GUI_PATH), {QString::fromLatin1(c.option)});
        ASSERT_TRUE(gui.waitForFinished(30000));
        EXPECT_EQ(gui.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(gui.exitCode(), 0) << gui.readAllStandardError().toStdString();
        EXPECT_TRUE(QString::fromUtf8(gui.readAllStandardOutput()).contains(QLatin1String(c.says)));
    }
}

}  // namespace
