#pragma once
// frmLogin: the password window of the service login. It only collects the
// password; whether it opens anything is decided by the login rules, which
// the window asks through the function it is given.

#include <QDialog>

#include <cstdint>
#include <functional>

class QLineEdit;
class QPushButton;

namespace kestrel {

class LoginWindow : public QDialog {
    Q_OBJECT
public:
    // Returns the access level granted for a password; 0 keeps the window open.
    using TryPassword = std::function<int(const QString& password)>;

    LoginWindow(int16_t languageIndex, TryPassword tryPassword, std::function<void()> cancelLogin);

public slots:
    void Ok();
    void Cancel();
    // Cancel, Escape and the close box all end without a login.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildPasswordRow(int16_t languageIndex);
    void BuildButtons();
    void BuildAccessKeyButtons();
    void ConnectPushBehaviour(QPushButton* button, void (LoginWindow::*action)());

    TryPassword tryPassword_;
    std::function<void()> cancelLogin_;
    QLineEdit* password_ = nullptr;
    QLineEdit* clearText_ = nullptr;
};

}  // namespace kestrel
