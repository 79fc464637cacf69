#include "shell/login.h"

#include "shell/application_state.h"
#include "shell/frontend.h"
#include "shell/login_passwords.h"
#include "shell/text_helpers.h"

namespace kestrel {

namespace {

constexpr int16_t kEnglish = 1;
constexpr int16_t kCzech = 0;

void ShowWrongPassword(int16_t languageIndex, Frontend& frontend)
{
    if (languageIndex == kEnglish)
        frontend.showMessage(QStringLiteral("Invalid Password, try again !"), MessageIcon::Critical,
                             QStringLiteral("Login"));
    else if (languageIndex == kCzech)
        frontend.showMessage(QString::fromUtf8("Nesprávné heslo, opakujte zadání !"), MessageIcon::Critical,
                             QString::fromUtf8("Přihlášení"));
}

}  // namespace

uint8_t ProbePasswordCode(const QByteArray& serial)
{
    unsigned sum = 0;
    for (const char c : serial)
        sum = (sum + static_cast<unsigned char>(c)) % 256;
    return static_cast<uint8_t>(sum);
}

Login::Login(ApplicationState& state, Frontend& frontend, const SettingsStore& settings)
    : state_(state), frontend_(frontend), settings_(settings)
{
}

int Login::TryLogin(const QString& password)
{
    if (MatchesServicePassword(password, ServiceHashes(settings_))) {
        Grant(kServiceAccess);
        frontend_.setConsoleWindowState(ConsoleWindowState::Normal);
        frontend_.enableServiceCommands();
    } else if (PerProbeCodeMatches(password)) {
        Grant(kProbeAccess);
    } else {
        ShowWrongPassword(state_.LanguageIndex, frontend_);
        Cancel();
    }
    return state_.LoggedIn ? state_.AccessLevel : int{kNoAccess};
}

// The per-probe code only means something for a probe that told its serial:
// without one every serial sums to 0 and any text without digits would pass.
bool Login::PerProbeCodeMatches(const QString& password) const
{
    const QByteArray serial = TrimTrailingNuls(state_.ProbeSerial);
    if (serial.isEmpty() || password.trimmed().isEmpty())
        return false;
    return LeadingNumber(password) == ProbePasswordCode(state_.ProbeSerial);
}

void Login::Grant(int16_t level)
{
    state_.LoggedIn = true;
    state_.AccessLevel = level;
    frontend_.showLoginState(true);
}

void Login::Cancel()
{
    state_.LoggedIn = false;
    state_.AccessLevel = kNoAccess;
}

void Login::Logout()
{
    EndLogin(state_, frontend_);
    frontend_.closeParameterWindow(ParameterWindow::Service);
    frontend_.setConsoleWindowState(ConsoleWindowState::Hidden);
}

void EndLogin(ApplicationState& state, Frontend& frontend)
{
    state.LoggedIn = false;
    frontend.showLoginState(false);
}

}  // namespace kestrel
