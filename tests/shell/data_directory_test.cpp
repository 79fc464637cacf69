#include "shell/data_directory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kestrel {
namespace {

class DataDirectoryTest : public ::testing::Test {
protected:
    QString Root() const { return temp_.path(); }

    static void Touch(const QString& path)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }

    QTemporaryDir temp_;
};

TEST_F(DataDirectoryTest, NamesTheFilesOfTheDataDirectory)
{
    const DataDirectory data(Root() + QStringLiteral("/data/"));
    EXPECT_EQ(data.Path(), Root() + QStringLiteral("/data"));
    EXPECT_EQ(data.PlacementFilePath(), Root() + QStringLiteral("/data/RORED.INI"));
    EXPECT_EQ(data.ConnectionLogPath(), Root() + QStringLiteral("/data/COM_ERR.TXT"));
    EXPECT_EQ(data.RecordExportDirectory(), Root() + QStringLiteral("/data/EXPORT_RDN"));
    EXPECT_EQ(data.SpectrumExportDirectory(), Root() + QStringLiteral("/data/EXPORT_SPC"));
    EXPECT_EQ(data.DatabaseDirectory(), Root() + QStringLiteral("/data/DATABASE"));
}

TEST_F(DataDirectoryTest, CreatesMissingDirectoriesOnFirstStart)
{
    const DataDirectory data(Root() + QStringLiteral("/first/start"));
    EXPECT_EQ(data.EnsureWorkingDirectories(), QString());
    for (const QString& dir : {data.RecordExportDirectory(), data.SpectrumExportDirectory(), data.DatabaseDirectory()})
        EXPECT_TRUE(QFileInfo(dir).isDir()) << dir.toStdString();
}

TEST_F(DataDirectoryTest, LeavesExistingDirectoriesUntouched)
{
    const DataDirectory data(Root());
    ASSERT_TRUE(QDir(Root()).mkdir(QStringLiteral("DATABASE")));
    Touch(data.DatabaseDirectory() + QStringLiteral("/SN_123.MDB"));
    EXPECT_EQ(data.EnsureWorkingDirectories(), QString());
    EXPECT_EQ(data.EnsureWorkingDirectories(), QString());
    EXPECT_TRUE(QFileInfo::exists(data.DatabaseDirectory() + QStringLiteral("/SN_123.MDB")));
    EXPECT_TRUE(QFileInfo(data.RecordExportDirectory()).isDir());
}

TEST_F(DataDirectoryTest, DirectoryThatCannotBeCreatedIsReported)
{
    Touch(Root() + QStringLiteral("/plain_file"));
    const DataDirectory data(Root() + QStringLiteral("/plain_file/data"));
    const QString error = data.EnsureWorkingDirectories();
    EXPECT_TRUE(error.contains(QLatin1String("plain_file"))) << error.toStdString();
}

TEST_F(DataDirectoryTest, FileInPlaceOfAWorkingDirectoryIsReportedAndTheOthersMade)
{
    const DataDirectory data(Root());
    Touch(data.DatabaseDirectory());
    const QString error = data.EnsureWorkingDirectories();
    EXPECT_TRUE(error.contains(QLatin1String("DATABASE"))) << error.toStdString();
    EXPECT_FALSE(error.contains(QLatin1String("EXPORT")));
    EXPECT_TRUE(QFileInfo(data.RecordExportDirectory()).isDir());
    EXPECT_TRUE(QFileInfo(data.SpectrumExportDirectory()).isDir());
}

}  // namespace
}  // namespace kestrel
