#include "acquisition/ui/download_progress.h"

#include "widgets/user_dialogs.h"

#include <QAbstractButton>
#include <QLabel>

namespace kestrel {

DownloadProgress::DownloadProgress(OpenWindow open, CloseWindow close, QObject* parent)
    : QObject(parent), open_(std::move(open)), close_(std::move(close))
{
}

QAbstractButton* DownloadProgress::CancelButton() const
{
    return window_ ? window_->findChild<QAbstractButton*>(QStringLiteral("Command1")) : nullptr;
}

void DownloadProgress::Show()
{
    cancelRequested_ = false;
    window_ = open_ ? open_() : nullptr;
    if (QAbstractButton* cancel = CancelButton()) {
        cancel->show();
        connect(cancel, &QAbstractButton::clicked, this, &DownloadProgress::RequestCancel, Qt::UniqueConnection);
    }
}

void DownloadProgress::SetText(const QString& text, const QString& title)
{
    if (!window_)
        return;
    if (auto* label = window_->findChild<QLabel*>(QStringLiteral("Label1")))
        label->setText(ShownText(text));
    window_->setWindowTitle(title);
}

void DownloadProgress::Close()
{
    if (QAbstractButton* cancel = CancelButton())
        cancel->hide();
    if (window_ && close_)
        close_();
    window_ = nullptr;
}

bool DownloadProgress::TakeCancelRequest()
{
    return cancelRequested_.exchange(false);
}

void DownloadProgress::RequestCancel()
{
    cancelRequested_ = true;
}

}  // namespace kestrel
