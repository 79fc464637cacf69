#include "shell/settings_store.h"

#include "shell/application_state.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <tuple>

namespace kestrel {
namespace {

class SettingsStoreTest : public ::testing::Test {
protected:
    QString IniPath() const { return dir_.filePath(fileName_); }

    // Writes the store's file as a user with a text editor would.
    void WriteIni(const QByteArray& properties)
    {
        QFile file(IniPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Properties]\n" + properties);
    }

    QByteArray IniText() const
    {
        QFile file(IniPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // A state whose colours and language are not the defaults, so loading must set them.
    static ApplicationState DirtyState()
    {
        ApplicationState state;
        state.ColorAC = state.ColorA = state.ColorT = state.ColorH = state.ColorBG = 7;
        state.LanguageIndex = 3;
        return state;
    }

    QTemporaryDir dir_;
    // QSettings caches files by path and may miss a rewrite within the same
    // second, so a test that rewrites the store moves to a fresh file.
    QString fileName_ = QStringLiteral("settings.ini");
};

TEST_F(SettingsStoreTest, EmptyStoreGivesDefaultsAndCzech)
{
    SettingsStore store(IniPath());
    ApplicationState state = DirtyState();
    store.LoadChartColours(state);
    store.LoadLanguage(state);
    EXPECT_EQ(state.ColorAC, 16776960);
    EXPECT_EQ(state.ColorA, 16711680);
    EXPECT_EQ(state.ColorT, 255);
    EXPECT_EQ(state.ColorH, 65280);
    EXPECT_EQ(state.ColorBG, 16777215);
    EXPECT_EQ(state.LanguageIndex, 0);
}

TEST_F(SettingsStoreTest, ColourKeysTakeTheirLeadingNumber)
{
    WriteIni("Color_AC=abc\nColor_A=12abc\nColor_T=\nColor_H=99999999999\nColor_BG=\" 255.5\"\n");
    SettingsStore store(IniPath());
    ApplicationState state = DirtyState();
    store.LoadChartColours(state);
    EXPECT_EQ(state.ColorAC, 0);            // no number: black
    EXPECT_EQ(state.ColorA, 12);
    EXPECT_EQ(state.ColorT, 255);           // empty: default
    EXPECT_EQ(state.ColorH, 2147483647);    // kept within int32
    EXPECT_EQ(state.ColorBG, 256);          // rounded half to even
}

TEST_F(SettingsStoreTest, LanguageValues)
{
    const struct {
        const char* text;
        int16_t language;
    } cases[] = {
        {"1", 1}, {"3", 3}, {"2abc", 2}, {"", 0}, {"abc", 0}, {"4", 0}, {"-1", 0}, {"70000", 0},
    };
    for (const auto& c : cases) {
        fileName_ = QStringLiteral("language_%1.ini").arg(&c - cases);
        WriteIni(QByteArray("Language=") + c.text + '\n');
        ApplicationState state = DirtyState();
        SettingsStore(IniPath()).LoadLanguage(state);
        EXPECT_EQ(state.LanguageIndex, c.language) << '"' << c.text << '"';
    }
}

TEST_F(SettingsStoreTest, StoredValuesAreDecimalTextAndReadBack)
{
    ApplicationState written;
    written.ColorAC = 1;
    written.ColorA = 2;
    written.ColorT = 3;
    written.ColorH = 4;
    written.ColorBG = 0x00123456;
    {
        SettingsStore store(IniPath());
        EXPECT_TRUE(store.StoreLanguage(2));
        EXPECT_TRUE(store.StoreChartColours(written));
    }
    const QByteArray ini = IniText();
    EXPECT_TRUE(ini.contains("[Properties]"));
    EXPECT_TRUE(ini.contains("Language=2\n"));
    EXPECT_TRUE(ini.contains("Color_BG=1193046\n"));

    ApplicationState read = DirtyState();
    SettingsStore store(IniPath());
    store.LoadChartColours(read);
    store.LoadLanguage(read);
    EXPECT_EQ(read.LanguageIndex, 2);
    EXPECT_EQ(std::tie(read.ColorAC, read.ColorA, read.ColorT, read.ColorH, read.ColorBG),
              std::tie(written.ColorAC, written.ColorA, written.ColorT, written.ColorH, written.ColorBG));
}

TEST_F(SettingsStoreTest, UnwritableStoreIsReported)
{
    WriteIni("");
    // A path below a regular file can never be created, whoever runs the test.
    SettingsStore store(IniPath() + QStringLiteral("/settings.ini"));
    EXPECT_FALSE(store.StoreLanguage(1));
}

}  // namespace
}  // namespace kestrel
