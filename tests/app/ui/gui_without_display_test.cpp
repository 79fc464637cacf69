// The desktop program answers --version and --help on a machine without a
// display (over ssh, in a package's checks), where opening a window would abort.
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

namespace {

TEST(GuiWithoutDisplay, VersionHelpAndUsageProblemsNeedNoWindowSystem)
{
    struct Case {
        const char* option;
        int exitCode;
        const char* says;  // on standard output when it exits 0, else on standard error
    };
    const Case cases[] = {{"--version", 0, "kestrelgauge " KESTREL_VERSION "\n"},
                          {"--help", 0, "--simulate"},
                          {"-h", 0, "--port"},
                          {"--bogus", 2, "Usage: kestrelgauge"},
                          {"stray", 2, "unexpected argument stray"}};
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
        const QString out = QString::fromUtf8(gui.readAllStandardOutput()), err = QString::fromUtf8(gui.readAllStandardError());
        EXPECT_EQ(gui.exitCode(), c.exitCode) << err.toStdString();
        EXPECT_TRUE((c.exitCode == 0 ? out : err).contains(QLatin1String(c.says))) << (out + err).toStdString();
    }
}

}  // namespace
