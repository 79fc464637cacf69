#pragma once
// frmSplash: the start-up window, and the progress window of a download,
// which shows its cancel button Command1 (DownloadProgress). It stays above
// the other windows until the live cycle first reaches the probe or the user
// clicks its message.

#include <QPointer>
#include <QWidget>

#include <cstdint>

class QLabel;

namespace kestrel {

class ClickLabel;

class SplashWindow : public QWidget {
    Q_OBJECT
public:
    explicit SplashWindow(int16_t languageIndex);

    void SetMessage(const QString& text);

signals:
    // The message was clicked: the main window is wanted.
    void continueClicked();

protected:
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void BuildTexts(int16_t languageIndex);
    void BuildPicture();
    void ConnectHover();
    static void SetBold(QLabel* label, bool bold);

    ClickLabel* message_ = nullptr;
    ClickLabel* hint_ = nullptr;
};

// The one splash window, created when it is shown and gone when it closes.
class SplashHandle {
public:
    SplashWindow* Show(int16_t languageIndex);
    void Close();
    // A closed splash may wait a moment for its deletion: it counts as gone.
    bool IsOpen() const { return !splash_.isNull() && splash_->isVisible(); }
    SplashWindow* Get() const { return IsOpen() ? splash_.data() : nullptr; }

private:
    QPointer<SplashWindow> splash_;
};

}  // namespace kestrel
