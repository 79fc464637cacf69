#pragma once
// The service login of frmLogin: a fixed service password gives level 2
// (full service), the per-probe code of the connected probe level 1. The
// result lives in LoggedIn and AccessLevel of the application state.

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace kestrel {

struct ApplicationState;
class Frontend;
class SettingsStore;

enum AccessLevels : int16_t { kNoAccess = 0, kProbeAccess = 1, kServiceAccess = 2 };

// The sum of the serial's bytes modulo 256. It is computed each time from
// the serial, never stored; the user types it as a decimal number.
uint8_t ProbePasswordCode(const QByteArray& serial);

class Login {
public:
    Login(ApplicationState& state, Frontend& frontend, const SettingsStore& settings);

    // OK of frmLogin. Any level above 0 shows the logout button.
    // Level 2: LoggedIn, the console restored and its service
    // commands enabled. Level 1: LoggedIn. Level 0: the wrong-password message
    // (English and Czech only) and no login; the window stays open and puts
    // the focus back into the password box. Returns the level granted.
    int TryLogin(const QString& password);
    // Cancel of frmLogin: no login, level 0.
    void Cancel();
    // The unlock button jcbutton4(1): ends the login, closes the service
    // parameters window and hides the console. AccessLevel and the enabled
    // console buttons stay as they are.
    void Logout();

private:
    bool PerProbeCodeMatches(const QString& password) const;
    void Grant(int16_t level);

    ApplicationState& state_;
    Frontend& frontend_;
    const SettingsStore& settings_;
};

// The end of a login forced by another part of the program (a download that
// deletes the database, a probe that stayed away): LoggedIn cleared, the
// login button shown.
void EndLogin(ApplicationState& state, Frontend& frontend);

}  // namespace kestrel
