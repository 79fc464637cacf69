/*
 * Every call the core makes is written into a public field that a test reads once the code under
 * test returns. Questions are answered from queues: askYesNo takes from answers and
 * askRecordsDialog from dialogAnswers. The hooks onQuestion, onDialog and onProgress run inside
 * the call, before any answer is taken, so a test can act at that exact moment. The status setters
 * also forward to StatusLines, so whatever that base keeps stays current while every line is
 * recorded.
 */
#pragma once
// A Frontend for tests: keeps what the core tells the user and answers
// yes/no questions from a queue (No once the queue is empty).

#include "shell/frontend.h"

#include <QMap>
#include <functional>
#include <utility>
#include <QQueue>
#include <QStringList>

namespace kestrel::test {

class RecordingFrontend : public Frontend, public NoWindowDisplays {
public:
    struct Message {
        QString text;
        MessageIcon icon;
        QString title;
    };

    void appendConsole(const QString& text) override { console += text; }
    void clearConsole() override { console.clear(); }

    void setLinkStatus(const QString& text) override
    {
        // The base setter runs first so its state matches what a real frontend would hold, and
        // linkStatusLines keeps the full history in order rather than only the latest line.
        StatusLines::setLinkStatus(text);
        linkStatusLines << text;
    }
    void setMainStatus(const QString& text) override
    {
        StatusLines::setMainStatus(text);
        mainStatusLines << text;
    }

    void showMessage(const QString& text, MessageIcon icon, const QString& title) override
    {
        messages.append({text, icon, title});
    }
    bool askYesNo(const QString& text, const QString& title) override
    {
        // Recorded as "title: text", so a question titled "kestrelGAUGE" appears as "kestrelGAUGE:
        // " followed by the text.
        questions << title + QStringLiteral(": ") + text;
        // The hook runs before the answer is dequeued, so an answer it enqueues is the one used
        // for this question.
        if (onQuestion)
            onQuestion(text);
        return answers.isEmpty() ? false : answers.dequeue();
    }

    // A later text for the same field replaces the earlier one, so fields holds only the latest
    // text per field; indicators behaves the same way.
    void showProbeField(ProbeField field, const QString& text) override { fields[field] = text; }
    void showHistoryRange(const QString& from, const QString& to) override { historyRanges << from + u'|' + to; }
    void setIndicatorVisible(Indicator indicator, bool visible) override { indicators[indicator] = visible; }

    // Download windows: the Records dialog answers from a queue (2, skip,
    // once it is empty); hooks let a test act at a chosen moment.
    int askRecordsDialog(DownloadPhase, const QString& caption, const QString& first, const QString& last) override
    {
        dialogs << caption + QStringLiteral(" | ") + first + QStringLiteral(" | ") + last;
        // The hook gets only the caption and runs before dialogAnswers is read, so an answer it
        // enqueues is used for this dialog.
        if (onDialog)
            onDialog(caption);
        return dialogAnswers.isEmpty() ? 2 : dialogAnswers.dequeue();
    }
    void setProgressGauge(int percent) override { gauges << percent; }
    void setProgressText(const QString& text, const QString&) override
    {
        progressTexts << text;
        if (onProgress)
            onProgress(static_cast<int>(progressTexts.size()));
    }
    // The flag is returned and cleared in one step, so a cancel set by the test is seen by exactly
    // one takeCancelRequest call.
    bool takeCancelRequest() override { return std::exchange(cancel, false); }
    bool cancelRequestFromAnyThread() const override { return false; }
    void showProgressWindow() override {}
    void closeProgressWindow() override {}
    QString askOpenFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString askText(const QString&, const QString&, const QString&, bool* cancelled) override
    {
        return NoTextAnswer(cancelled);
    }
    void beep(int, int) override {}
    void showUpgradePanel(bool) override {}
    void showUpgradeLines(const QStringList&) override {}
    void setUpgradeProgress(int, const GaugeColours&) override {}

    QQueue<int> dialogAnswers;
    QStringList dialogs;
    QList<int> gauges;
    QStringList progressTexts;
    bool cancel = false;
    std::function<void(const QString&)> onDialog;
    std::function<void(int)> onProgress;

    QString console;
    QStringList linkStatusLines;
    QStringList mainStatusLines;
    QList<Message> messages;
    QStringList questions;
    QQueue<bool> answers;
    std::function<void(const QString&)> onQuestion;  // while the question is open
    QMap<ProbeField, QString> fields;
    // "From|To" as each showHistoryRange handed them over.
    QStringList historyRanges;
    QMap<Indicator, bool> indicators;
};

}  // namespace kestrel::test
