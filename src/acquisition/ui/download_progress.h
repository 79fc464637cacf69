#pragma once
// What the progress window (frmSplash) does during a reading loop of a
// download: its cancel button Command1 is shown, its Label1 shows what is
// being read and its title the counter, and a press of the cancel button is
// kept until the download asks for it. The window itself belongs to the
// program; this class only needs its two named controls.

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <atomic>
#include <functional>

class QAbstractButton;

namespace kestrel {

class DownloadProgress : public QObject {
    Q_OBJECT
public:
    // open shows the progress window (creating it when needed) and returns
    // it; close closes it.
    using OpenWindow = std::function<QWidget*()>;
    using CloseWindow = std::function<void()>;

    DownloadProgress(OpenWindow open, CloseWindow close, QObject* parent = nullptr);

    // Frontend::showProgressWindow and its companions.
    void Show();
    void SetText(const QString& text, const QString& title);
    void Close();
    // True once after the cancel button was pressed; safe from any thread.
    bool TakeCancelRequest();

    QWidget* Window() const { return window_.data(); }

private slots:
    void RequestCancel();

private:
    QAbstractButton* CancelButton() const;

    OpenWindow open_;
    CloseWindow close_;
    QPointer<QWidget> window_;
    std::atomic<bool> cancelRequested_{false};  // taken from the link's thread
};

}  // namespace kestrel
