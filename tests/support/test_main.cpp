// Tests run the real serial stack, which needs a Qt event loop.
#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("kestrelGAUGE-tests"));
    QCoreApplication::setApplicationName(QStringLiteral("kestrelGAUGE-tests"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
