#pragma once
// The modal steps of the windows: message boxes, questions, modal windows and
// the save dialog. The program uses the ordinary Qt dialogs; tests put their
// own answers in, so no test ever waits on a box nobody can click.

#include <QMessageBox>
#include <QString>

class QDialog;
class QWidget;

namespace kestrel {

class UserDialogs {
public:
    virtual ~UserDialogs() = default;

    virtual void Inform(QWidget* parent, const QString& text, QMessageBox::Icon icon, const QString& title) = 0;
    // Yes/No with the question icon, No being the default.
    virtual bool AskYesNo(QWidget* parent, const QString& text, const QString& title) = 0;
    // Runs a window modally and returns its result code.
    virtual int RunModal(QDialog& dialog) = 0;
    // A save dialog; an empty name when it was cancelled.
    virtual QString SaveFileName(QWidget* parent, const QString& title, const QString& proposedPath,
                                 const QString& filter) = 0;
    // An open dialog starting in the folder given; an empty name when cancelled.
    virtual QString OpenFileName(QWidget* parent, const QString& title, const QString& filter,
                                 const QString& folder = QString()) = 0;
    // An input box; Cancel sets *cancelled and gives an empty text.
    virtual QString AskText(QWidget* parent, const QString& prompt, const QString& title, const QString& defaultText,
                            bool* cancelled) = 0;
};

class QtUserDialogs : public UserDialogs {
public:
    void Inform(QWidget* parent, const QString& text, QMessageBox::Icon icon, const QString& title) override;
    bool AskYesNo(QWidget* parent, const QString& text, const QString& title) override;
    int RunModal(QDialog& dialog) override;
    QString SaveFileName(QWidget* parent, const QString& title, const QString& proposedPath,
                         const QString& filter) override;
    QString OpenFileName(QWidget* parent, const QString& title, const QString& filter,
                         const QString& folder = QString()) override;
    QString AskText(QWidget* parent, const QString& prompt, const QString& title, const QString& defaultText,
                    bool* cancelled) override;
};

// The kinds of file the program's dialogs save or open; each kind keeps the
// folder the user last chose for it while the program runs.
enum class FileKind { Report, Csv, Image, Import, Hex };

// The folder last chosen for that kind of file, else the fallback given.
QString FolderFor(FileKind kind, const QString& fallback);
// Remembers the folder of a chosen path; an empty path (cancelled) changes nothing.
void RememberFolder(FileKind kind, const QString& chosenPath);

// Texts of the string table end their lines with CR LF or a lone CR; widgets
// want LF alone.
QString ShownText(const QString& text);

}  // namespace kestrel
