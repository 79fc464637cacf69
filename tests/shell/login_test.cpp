// The service login with the password hashes in a temporary settings file.
// The fixed service passwords themselves appear nowhere here: a hash made in
// the test for a password of its own stands in for them.
#include "support/qt_printers.h"
#include "support/recording_frontend.h"

#include "shell/application_state.h"
#include "shell/login.h"
#include "shell/login_passwords.h"
#include "shell/settings_store.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kestrel;
using namespace kestrel::test;

namespace {

const QString kTestPassword = QStringLiteral("Stand-in 42");

class LoginFrontend : public RecordingFrontend {
public:
    void setConsoleWindowState(ConsoleWindowState state) override { consoleStates << state; }
    void enableServiceCommands() override { ++serviceCommandsEnabled; }
    void showLoginState(bool loggedIn) override { logoutButtonShown = loggedIn; }
    void closeParameterWindow(ParameterWindow window) override { closedWindows << window; }

    QList<ConsoleWindowState> consoleStates;
    int serviceCommandsEnabled = 0;
    bool logoutButtonShown = false;
    QList<ParameterWindow> closedWindows;
};

class LoginTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temp.isValid());
        const QString entry = ServicePasswordEntry(kTestPassword, QByteArray::fromHex("00112233445566778899aabbccddeeff"));
        ASSERT_TRUE(settings.SetText(kServiceHashesKey, entry));
        state.LanguageIndex = 1;
        state.ProbeSerial = QByteArray("KV00012345", 10);
    }

    QTemporaryDir temp;
    SettingsStore settings{temp.filePath(QStringLiteral("settings.ini"))};
    ApplicationState state;
    LoginFrontend frontend;
    Login login{state, frontend, settings};
};

TEST_F(LoginTest, AStoredServicePasswordGivesLevelTwoAndOpensTheConsole)
{
    EXPECT_EQ(login.TryLogin(kTestPassword), 2);
    EXPECT_TRUE(state.LoggedIn);
    EXPECT_EQ(state.AccessLevel, 2);
    EXPECT_EQ(frontend.consoleStates, QList<ConsoleWindowState>{ConsoleWindowState::Normal});
    EXPECT_EQ(frontend.serviceCommandsEnabled, 1);
    EXPECT_TRUE(frontend.logoutButtonShown);
    EXPECT_TRUE(frontend.messages.isEmpty());
}

TEST_F(LoginTest, ServicePasswordIsComparedExactly)
{
    for (const QString& near : {kTestPassword.toLower(), kTestPassword + u' ', kTestPassword.left(5), QString()}) {
        EXPECT_EQ(login.TryLogin(near), 0) << near.toStdString();
        EXPECT_FALSE(state.LoggedIn);
    }
    EXPECT_EQ(frontend.serviceCommandsEnabled, 0);
}

TEST_F(LoginTest, PerProbeCodeIsTheByteSumOfTheSerialModulo256)
{
    struct Case {
        QByteArray serial;
        int code;
    };
    for (const Case& c : {Case{"KV00012345", 48}, Case{"A", 65}, Case{QByteArray("A\0\0", 3), 65},
                          Case{"\xFF\x02", 1}, Case{"\xE9\xE9", 210}, Case{"", 0}})
        EXPECT_EQ(ProbePasswordCode(c.serial), c.code) << c.serial.toHex().toStdString();
}

TEST_F(LoginTest, PerProbeCodeGivesLevelOne)
{
    // KV00012345 sums to 304, that is 48
    for (const QString& typed : {QStringLiteral("48"), QStringLiteral("048"), QStringLiteral("48abc")}) {
        EXPECT_EQ(login.TryLogin(typed), 1) << typed.toStdString();
        EXPECT_TRUE(state.LoggedIn);
        EXPECT_EQ(state.AccessLevel, 1);
    }
    EXPECT_TRUE(frontend.consoleStates.isEmpty());
    EXPECT_EQ(frontend.serviceCommandsEnabled, 0);
    EXPECT_EQ(login.TryLogin(QStringLiteral("49")), 0);
}

TEST_F(LoginTest, NoPerProbeLoginWithoutAKnownSerial)
{
    // with no serial every sum is 0: a text without digits must not pass
    state.ProbeSerial = QByteArray(10, '\0');
    for (const QString& typed : {QStringLiteral("abc"), QStringLiteral("0"), QString()})
        EXPECT_EQ(login.TryLogin(typed), 0) << typed.toStdString();
    EXPECT_FALSE(state.LoggedIn);
}

TEST_F(LoginTest, WrongPasswordMessageInEnglishAndCzechOnly)
{
    struct Case {
        int16_t language;
        QString text;
        QString title;
    };
    const Case cases[] = {
        {1, QStringLiteral("Invalid Password, try again !"), QStringLiteral("Login")},
        {0, QString::fromUtf8("Nesprávné heslo, opakujte zadání !"), QString::fromUtf8("Přihlášení")},
        {2, QString(), QString()},
        {3, QString(), QString()},
    };
    for (const Case& c : cases) {
        state.LanguageIndex = c.language;
        state.LoggedIn = true;
        state.AccessLevel = 2;
        frontend.messages.clear();
        EXPECT_EQ(login.TryLogin(QStringLiteral("wrong")), 0);
        EXPECT_FALSE(state.LoggedIn);
        EXPECT_EQ(state.AccessLevel, 0);
        if (c.text.isEmpty()) {
            EXPECT_TRUE(frontend.messages.isEmpty()) << c.language;
            continue;
        }
        ASSERT_EQ(frontend.messages.size(), 1);
        EXPECT_EQ(frontend.messages[0].text, c.text);
        EXPECT_EQ(frontend.messages[0].title, c.title);
        EXPECT_EQ(frontend.messages[0].icon, MessageIcon::Critical);
    }
}

TEST_F(LoginTest, LogoutKeepsTheLevelAndHidesTheConsole)
{
    ASSERT_EQ(login.TryLogin(kTestPassword), 2);
    frontend.consoleStates.clear();
    login.Logout();
    EXPECT_FALSE(state.LoggedIn);
    EXPECT_EQ(state.AccessLevel, 2);
    EXPECT_FALSE(frontend.logoutButtonShown);
    EXPECT_EQ(frontend.consoleStates, QList<ConsoleWindowState>{ConsoleWindowState::Hidden});
    EXPECT_EQ(frontend.closedWindows, QList<ParameterWindow>{ParameterWindow::Service});

    login.Cancel();
    EXPECT_EQ(state.AccessLevel, 0);
}

TEST(ServiceHashes, DefaultIsTwoHashEntriesAndNothingElse)
{
    const QString hashes = DefaultServiceHashes();
    static const QRegularExpression entry(QStringLiteral("^[1-9][0-9]*\\$[0-9a-f]{32}\\$[0-9a-f]{64}$"));
    const QStringList entries = hashes.split(u';');
    ASSERT_EQ(entries.size(), 2);
    for (const QString& e : entries)
        EXPECT_TRUE(entry.match(e).hasMatch()) << e.toStdString();
    EXPECT_NE(entries[0], entries[1]);
}

TEST(ServiceHashes, EmptyOrMissingKeyMeansTheDefault)
{
    QTemporaryDir temp;
    SettingsStore settings(temp.filePath(QStringLiteral("settings.ini")));
    EXPECT_EQ(ServiceHashes(settings), DefaultServiceHashes());
    settings.SetText(kServiceHashesKey, QStringLiteral("  "));
    EXPECT_EQ(ServiceHashes(settings), DefaultServiceHashes());
    // the stand-in is not one of the default passwords
    EXPECT_FALSE(MatchesServicePassword(kTestPassword, DefaultServiceHashes()));
}

TEST(ServiceHashes, MalformedEntriesMatchNothing)
{
    const QString good = ServicePasswordEntry(kTestPassword, QByteArray("salt"), 3);
    EXPECT_TRUE(MatchesServicePassword(kTestPassword, QStringLiteral("junk;") + good));
    for (const QString& bad : {QStringLiteral("3$73616c74"), QStringLiteral("0$73616c74$") + good.section(u'$', 2),
                               QStringLiteral("x$73616c74$") + good.section(u'$', 2),
                               good.left(good.size() - 2), QString()})
        EXPECT_FALSE(MatchesServicePassword(kTestPassword, bad)) << bad.toStdString();
}

}  // namespace
