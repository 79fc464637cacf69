#pragma once
// The Records dialog of a download phase (form `Record`): how many items the
// probe holds and the times of the first and the last. It stays above every
// window without holding the others: the user may look at the program while
// deciding. Its answer is the download's RecordDialogState: 1 read,
// 2 cancel, 3 closed.

#include <QDialog>

#include <cstdint>

namespace kestrel {

class RecordsDialog : public QDialog {
    Q_OBJECT
public:
    enum Answer { Waiting = -1, Read = 1, Cancelled = 2, Closed = 3 };

    RecordsDialog(int16_t languageIndex, const QString& caption, const QString& firstTime, const QString& lastTime,
                  QWidget* parent = nullptr);

    // Shows the dialog and returns the user's answer; window events run
    // meanwhile, so its buttons (and everything else) stay live.
    int Ask();
    // Waiting until a button or the close box has answered.
    int AnswerGiven() const { return answer_; }

    void done(int answer) override;
    // Escape and the close box: the phase is skipped as "closed".
    void reject() override;

private:
    void BuildTimes(int16_t languageIndex, const QString& firstTime, const QString& lastTime);
    void BuildButtons(int16_t languageIndex);

    int answer_ = Waiting;
};

// The dialog of one phase, from showing to the answer (what the desktop
// front end's askRecordsDialog does).
int AskRecordsDialog(int16_t languageIndex, const QString& caption, const QString& firstTime,
                     const QString& lastTime);

}  // namespace kestrel
