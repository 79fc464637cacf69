#pragma once
// A desktop program of the test's own: its data directory and settings file
// in a temporary folder, only the ports the test names, and modal steps
// answered by the test instead of by a person.

#include "acquisition/ui/console_window.h"
#include "desktop/desktop_program.h"
#include "desktop/main_window.h"
#include "widgets/user_dialogs.h"
#include "support/qt_printers.h"
#include "support/wait_until.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>

namespace kestrel::test {

class ScriptedDialogs : public UserDialogs {
public:
    struct Message {
        QString text;
        QMessageBox::Icon icon;
        QString title;
    };

    void Inform(QWidget*, const QString& text, QMessageBox::Icon icon, const QString& title) override
    {
        messages.append({text, icon, title});
    }
    bool AskYesNo(QWidget*, const QString& text, const QString& title) override
    {
        questions << title + QStringLiteral(": ") + text;
        if (onQuestion)
            onQuestion(text);
        return !yesNoAnswers.isEmpty() && yesNoAnswers.takeFirst();
    }
    // The dialog is shown, handed to the test's hook, and its result returned.
    int RunModal(QDialog& dialog) override
    {
        modalWindows << dialog.objectName();
        dialog.show();
        const int answer = onModal ? onModal(dialog) : QDialog::Rejected;
        if (!dialog.isVisible())
            return dialog.result();
        dialog.done(answer);
        return answer;
    }
    QString SaveFileName(QWidget*, const QString& title, const QString&, const QString&) override
    {
        saveTitles << title;
        return savePath;
    }
    QString OpenFileName(QWidget*, const QString&, const QString&, const QString&) override { return openPath; }
    QString AskText(QWidget*, const QString& prompt, const QString&, const QString&, bool* cancelled) override
    {
        prompts << prompt;
        if (cancelled)
            *cancelled = textAnswer.isNull();
        return textAnswer;
    }

    QList<Message> messages;
    QStringList questions;
    QList<bool> yesNoAnswers;
    // Runs while a yes/no question is on the screen.
    std::function<void(const QString&)> onQuestion;
    QStringList modalWindows;
    std::function<int(QDialog&)> onModal;
    QStringList saveTitles;
    QString savePath;
    QString openPath;
    QStringList prompts;
    QString textAnswer;
};

struct ProgramFixture {
    explicit ProgramFixture(const QStringList& ports = {})
    {
        options.dataDirectory = folder.filePath(QStringLiteral("data"));
        options.settingsFile = SettingsFile();
        options.ports = ports;
        options.systemPorts = false;
    }

    QString SettingsFile() const { return folder.filePath(QStringLiteral("settings.ini")); }
    QString PlacementFile() const { return folder.filePath(QStringLiteral("data/RORED.INI")); }

    DesktopProgram& Make()
    {
        program = std::make_unique<DesktopProgram>(options, dialogs);
        return *program;
    }
    // Started, with the live cycle held off unless the test wants it.
    DesktopProgram& Started(bool liveCycle = false)
    {
        Make().Start();
        if (!liveCycle)
            program->Cycle().StopTimer();
        return *program;
    }

    // The link has done what was asked of it and its answers are back: the
    // engine is idle and no tick waits for its end. Events run meanwhile.
    bool Settle(int timeoutMs = 30000)
    {
        return WaitUntil([this] { return program->Engine().Idle() && !program->Cycle().Ticking(); }, timeoutMs);
    }

    template <class W = QWidget>
    W* Find(const QString& name) const
    {
        return program->Form5().findChild<W*>(name);
    }

    QTemporaryDir folder;
    ProgramOptions options;
    ScriptedDialogs dialogs;
    std::unique_ptr<DesktopProgram> program;
};

}  // namespace kestrel::test
