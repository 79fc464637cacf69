// Widget tests run real widgets on Qt's offscreen platform.
#include <QApplication>
#include <QTemporaryFile>
#include <gtest/gtest.h>

namespace {

// The offscreen platform's screen is 800 x 600 unless told otherwise, smaller
// than the main window's smallest size, so every stored placement would be
// fitted to it. The tests get a screen of a desktop's size instead.
QByteArray OffscreenWithDesktopScreen(QTemporaryFile& config)
{
    if (!config.open())
        return "offscreen";
    config.write(R"({"screens": [{"name": "OffscreenScreen", "x": 0, "y": 0, "width": 1600, "height": 1000,
                     "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    config.close();
    return "offscreen:configfile=" + config.fileName().toLocal8Bit();
}

}  // namespace

int main(int argc, char** argv)
{
    QTemporaryFile screenConfig;
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    qputenv("QT_QPA_PLATFORM",
            platform.isEmpty() || platform == "offscreen" ? OffscreenWithDesktopScreen(screenConfig) : platform);
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("kestrelGAUGE-tests"));
    QApplication::setApplicationName(QStringLiteral("kestrelGAUGE-tests"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
