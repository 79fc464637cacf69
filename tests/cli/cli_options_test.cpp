// What the command line tells about itself: its version, each command's own
// help, and the language its messages are in.
#include "shell/string_table.h"
#include "support/cli_runner.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kestrel::test;

namespace {

TEST(CliOptions, VersionNamesTheProgram)
{
    const CliRun run = RunCli({QStringLiteral("--version")});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out.trimmed(), QStringLiteral("kestrelgauge-cli " KESTREL_VERSION));
}

// Each command's help names its own options and none of another command's,
// and comes before any probe is looked for (the --port given does not exist).
TEST(CliOptions, CommandHelpShowsThatCommandsOptionsOnly)
{
    struct Case {
        const char* command;
        const char* own;
        const char* foreign;
    };
    const Case cases[] = {
        {"detect", "--json", "--records-only"},
        {"live", "--stats", "FILE.hex"},
        {"download", "--spectra-only", "--sync"},
        {"export", "--force", "--records-only"},
        {"settings", "gps=off", "th1"},
        {"service-params", "amplifier", "gps=off"},
        {"clock", "--sync", "--stats"},
        {"upgrade", "FILE.hex", "--json"},
    };
    for (const Case& c : cases) {
        const CliRun run = RunCli({QStringLiteral("--port"), QStringLiteral("/dev/kestrel-missing"),
                                   QString::fromLatin1(c.command), QStringLiteral("--help")});
        EXPECT_EQ(run.exitCode, 0) << c.command << ": " << run.err.toStdString();
        EXPECT_TRUE(run.out.contains(QLatin1String(c.own))) << c.command << "\n" << run.out.toStdString();
        EXPECT_FALSE(run.out.contains(QLatin1String(c.foreign))) << c.command << "\n" << run.out.toStdString();
        EXPECT_TRUE(run.out.contains(QLatin1String("--data-dir"))) << c.command << ": global options are listed";
    }
    // Without a command the help lists every command.
    const CliRun all = RunCli({QStringLiteral("--help")});
    EXPECT_EQ(all.exitCode, 0);
    for (const char* command : {"detect", "service-params", "upgrade FILE.hex"})
        EXPECT_TRUE(all.out.contains(QLatin1String(command))) << command;
    EXPECT_EQ(RunCli({QStringLiteral("frobnicate"), QStringLiteral("--help")}).exitCode, 2);
}

// The messages follow --language, else the language the desktop program
// stored, else the user's locale. A firmware file that does not exist gives a
// message from the string table before any probe is looked for.
TEST(CliOptions, MessagesFollowTheOptionThenTheStoredLanguageThenTheLocale)
{
    struct Case {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        const char* languageList;  // LANGUAGE
        const char* stored;        // nullptr: no settings file
        const char* option;        // --language; "" none
        int16_t expected;
    };
    const Case cases[] = {
        {"", "", "en_US.UTF-8", "", nullptr, "", 1},  // a first run on an English system
        {"", "", "cs_CZ.UTF-8", "", nullptr, "", 0},
        {"", "", "de_DE", "", nullptr, "", 2},
        {"", "", "it_IT.UTF-8", "", nullptr, "", 3},
        {"", "", "fr_FR.UTF-8", "", nullptr, "", 1},
        {"", "", "C", "", nullptr, "", 1},
        {"", "", "", "", nullptr, "", 1},
        {"de_AT.UTF-8", "", "cs_CZ.UTF-8", "", nullptr, "", 2},   // LC_ALL before LANG
        {"", "it_CH.UTF-8", "en_GB.UTF-8", "", nullptr, "", 3},   // LC_MESSAGES before LANG
        {"C", "cs_CZ.UTF-8", "cs_CZ.UTF-8", "", nullptr, "", 1},  // LC_ALL before LC_MESSAGES
        {"", "", "en_US.UTF-8", "fr:it:de", nullptr, "", 3},      // the first listed language we have
        {"", "", "en_US.UTF-8", "", "2", "", 2},                  // the desktop program's choice
        {"", "", "cs_CZ.UTF-8", "", "1", "", 1},
        {"", "", "en_US.UTF-8", "", "0", "", 0},                  // Czech chosen on purpose stays Czech
        {"", "", "it_IT.UTF-8", "", "", "", 3},                   // an empty key chooses nothing
        {"", "", "de_DE.UTF-8", "", "3", "en", 1},                // the option above all
        {"", "", "en_US.UTF-8", "", nullptr, "cz", 0},
    };
    for (const Case& c : cases) {
        QTemporaryDir home;
        if (c.stored) {
            ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("kestrelGAUGE")));
            QFile conf(home.filePath(QStringLiteral("kestrelGAUGE/kestrelGAUGE.conf")));
            ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
            conf.write(QByteArray("[Properties]\nLanguage=") + c.stored + '\n');
        }
        CliSetting setting;
        setting.language = QString::fromLatin1(c.option);
        setting.environment = {QStringLiteral("XDG_CONFIG_HOME=") + home.path(),
                               QStringLiteral("LC_ALL=") + QLatin1String(c.lcAll),
                               QStringLiteral("LC_MESSAGES=") + QLatin1String(c.lcMessages),
                               QStringLiteral("LANG=") + QLatin1String(c.lang),
                               QStringLiteral("LANGUAGE=") + QLatin1String(c.languageList)};
        const CliRun run = RunCli({QStringLiteral("upgrade"), home.filePath(QStringLiteral("missing.hex"))}, setting);
        const std::string row = std::string("LC_ALL=") + c.lcAll + " LC_MESSAGES=" + c.lcMessages + " LANG=" + c.lang
                                + " LANGUAGE=" + c.languageList + " stored=" + (c.stored ? c.stored : "-")
                                + " --language=" + c.option;
        EXPECT_EQ(run.exitCode, 1) << row;
        EXPECT_TRUE(run.err.contains(QStringLiteral("kestrelgauge-cli: ") + kestrel::LocalText(100, c.expected)))
            << row << "\n" << run.err.toStdString();
        if (!c.stored) {
            EXPECT_FALSE(QFile::exists(home.filePath(QStringLiteral("kestrelGAUGE/kestrelGAUGE.conf"))))
                << row << ": the command line stores no language of its own";
        }
    }
}

}  // namespace
