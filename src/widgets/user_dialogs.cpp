#include "widgets/user_dialogs.h"

#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QHash>
#include <QInputDialog>
#include <QMessageBox>

namespace kestrel {

QString ShownText(const QString& text)
{
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

void QtUserDialogs::Inform(QWidget* parent, const QString& text, QMessageBox::Icon icon, const QString& title)
{
    QMessageBox box(icon, title, ShownText(text), QMessageBox::Ok, parent);
    box.exec();
}

bool QtUserDialogs::AskYesNo(QWidget* parent, const QString& text, const QString& title)
{
    QMessageBox box(QMessageBox::Question, title, ShownText(text), QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

int QtUserDialogs::RunModal(QDialog& dialog)
{
    return dialog.exec();
}

QString QtUserDialogs::SaveFileName(QWidget* parent, const QString& title, const QString& proposedPath,
                                    const QString& filter)
{
    // The overwrite question is the export's own, in the interface language.
    return QFileDialog::getSaveFileName(parent, title, proposedPath, filter, nullptr,
                                        QFileDialog::DontConfirmOverwrite);
}

QString QtUserDialogs::OpenFileName(QWidget* parent, const QString& title, const QString& filter,
                                    const QString& folder)
{
    return QFileDialog::getOpenFileName(parent, title, folder, filter);
}

namespace {

QHash<int, QString>& ChosenFolders()
{
    static QHash<int, QString> folders;
    return folders;
}

}  // namespace

QString FolderFor(FileKind kind, const QString& fallback)
{
    const QString chosen = ChosenFolders().value(int(kind));
    return !chosen.isEmpty() && QFileInfo(chosen).isDir() ? chosen : fallback;
}

void RememberFolder(FileKind kind, const QString& chosenPath)
{
    if (!chosenPath.isEmpty())
        ChosenFolders().insert(int(kind), QFileInfo(chosenPath).absolutePath());
}

QString QtUserDialogs::AskText(QWidget* parent, const QString& prompt, const QString& title,
                               const QString& defaultText, bool* cancelled)
{
    bool ok = false;
    const QString text = QInputDialog::getText(parent, title, prompt, QLineEdit::Normal, defaultText, &ok);
    if (cancelled)
        *cancelled = !ok;
    return ok ? text : QString();
}

}  // namespace kestrel
