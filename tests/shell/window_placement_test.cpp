#include "shell/window_placement.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kestrel {
namespace {

class WindowPlacementTest : public ::testing::Test {
protected:
    QString Path() const { return dir_.filePath(QStringLiteral("RORED.INI")); }

    void WriteBytes(const QByteArray& bytes)
    {
        QFile file(Path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    QByteArray ReadBytes() const
    {
        QFile file(Path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir dir_;
};

// The five fields of state 0, Top 100, Left -200, Width 3000, Height 70000.
const QByteArray kNormalFile = QByteArray::fromHex("00000000" "64000000" "38ffffff" "b80b0000" "70110100");

TEST_F(WindowPlacementTest, WritesFiveLittleEndianFieldsAndReadsThemBack)
{
    const WindowPlacement placement{0, 100, -200, 3000, 70000};
    EXPECT_TRUE(WritePlacementFile(Path(), placement).isEmpty());
    EXPECT_EQ(ReadBytes(), kNormalFile);

    const PlacementReadResult read = ReadPlacementFile(Path());
    EXPECT_TRUE(read.fileFound);
    EXPECT_TRUE(read.errorText.isEmpty());
    EXPECT_EQ(read.placement, placement);
}

TEST_F(WindowPlacementTest, RewritingALongerFileLeavesExactlyTwentyBytes)
{
    WriteBytes(QByteArray(64, 'x'));
    EXPECT_TRUE(WritePlacementFile(Path(), WindowPlacement{2, 1, 2, 3, 4}).isEmpty());
    EXPECT_EQ(ReadBytes().size(), kPlacementFileSize);
}

TEST_F(WindowPlacementTest, MinimisedOrMaximisedKeepsTheDesignSize)
{
    for (int32_t state : {1, 2}) {
        ASSERT_TRUE(WritePlacementFile(Path(), WindowPlacement{state, 1, 2, 3, 4}).isEmpty());
        const PlacementReadResult read = ReadPlacementFile(Path());
        WindowPlacement expected;
        expected.WindowState = state;
        EXPECT_EQ(read.placement, expected) << "state " << state;
        EXPECT_TRUE(read.errorText.isEmpty());
    }
}

TEST_F(WindowPlacementTest, MissingFileIsNoError)
{
    const PlacementReadResult read = ReadPlacementFile(Path());
    EXPECT_FALSE(read.fileFound);
    EXPECT_TRUE(read.errorText.isEmpty());
    EXPECT_EQ(read.placement, WindowPlacement{});
}

TEST_F(WindowPlacementTest, ShortOrOddFilesAreRefusedWithDefaults)
{
    const QByteArray unknownState = QByteArray::fromHex("07000000") + kNormalFile.mid(4);
    for (const QByteArray& bytes : {QByteArray(), kNormalFile.left(19), kNormalFile.left(4), unknownState}) {
        WriteBytes(bytes);
        const PlacementReadResult read = ReadPlacementFile(Path());
        EXPECT_TRUE(read.fileFound);
        EXPECT_TRUE(read.errorText.contains(QLatin1String("RORED.INI"))) << read.errorText.toStdString();
        EXPECT_EQ(read.placement, WindowPlacement{}) << bytes.toHex().toStdString();
    }
}

TEST_F(WindowPlacementTest, OversizedFileUsesItsFirstTwentyBytes)
{
    WriteBytes(kNormalFile + QByteArray::fromHex("02000000ffffffff"));
    const PlacementReadResult read = ReadPlacementFile(Path());
    EXPECT_TRUE(read.errorText.isEmpty());
    EXPECT_EQ(read.placement, (WindowPlacement{0, 100, -200, 3000, 70000}));
}

TEST_F(WindowPlacementTest, UnwritablePathIsReported)
{
    WriteBytes("a file, not a directory");
    const QString error = WritePlacementFile(Path() + QStringLiteral("/RORED.INI"), WindowPlacement{});
    EXPECT_FALSE(error.isEmpty());
}

}  // namespace
}  // namespace kestrel
