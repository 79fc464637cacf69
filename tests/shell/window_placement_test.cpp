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

namespace kestrel {
namespace {

struct FitCase {
    const char* what;
    WindowPlacement stored;
    WindowPlacement expected;
};

// A 1600 x 1000 pixel screen at 96 dpi is 24000 x 15000 twips.
const QRect kArea(0, 0, 24000, 15000);
const QSize kSmallest(14100, 8500);

TEST(FitPlacementToArea, KeepsTheWindowOnTheScreenWhateverTheFileHolds)
{
    const FitCase cases[] = {
        {"fits already", {0, 435, 60, 19950, 11160}, {0, 435, 60, 19950, 11160}},
        {"largest values", {0, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX}, {0, 0, 0, 24000, 15000}},
        {"smallest values", {0, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN}, {0, 0, 0, 14100, 8500}},
        {"negative size", {0, 100, 100, -5, -1}, {0, 100, 100, 14100, 8500}},
        {"off to the right and below", {0, 14000, 23000, 20000, 10000}, {0, 5000, 4000, 20000, 10000}},
        {"off to the left and above", {0, -3000, -900, 20000, 10000}, {0, 0, 0, 20000, 10000}},
        {"wider than the screen", {0, 200, 300, 30000, 9000}, {0, 200, 0, 24000, 9000}},
    };
    for (const FitCase& c : cases)
        EXPECT_EQ(FitPlacementToArea(c.stored, kArea, kSmallest), c.expected) << c.what;
}

TEST(FitPlacementToArea, AScreenSmallerThanTheSmallestWindowGivesTheScreen)
{
    const QRect small(100, 50, 12000, 7000);
    const WindowPlacement fitted = FitPlacementToArea({0, 0, 0, 1000, 1000}, small, kSmallest);
    EXPECT_EQ(fitted, (WindowPlacement{0, 50, 100, 12000, 7000}));
}

}  // namespace
}  // namespace kestrel
