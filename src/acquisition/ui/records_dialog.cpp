#include "acquisition/ui/records_dialog.h"

#include "shell/string_table.h"
#include "widgets/named_widgets.h"
#include "widgets/twips.h"
#include "widgets/user_dialogs.h"

#include <QEventLoop>
#include <QLabel>

namespace kestrel {

namespace {

constexpr double kWidth = 4800;
constexpr double kHeight = 2100;

QLabel* Text(QWidget* parent, const QString& name, const QString& text, double x, double y, double width)
{
    auto* label = Named<QLabel>(parent, name, text);
    PlaceTwips(label, x, y, width, 300);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

}  // namespace

RecordsDialog::RecordsDialog(int16_t languageIndex, const QString& caption, const QString& firstTime,
                             const QString& lastTime, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Record"));
    setWindowTitle(caption);
    setModal(false);
    const TwipScale scale = TwipScale::Of(this);
    setFixedSize(scale.X(kWidth), scale.Y(kHeight));
    BuildTimes(languageIndex, firstTime, lastTime);
    BuildButtons(languageIndex);
}

void RecordsDialog::BuildTimes(int16_t languageIndex, const QString& firstTime, const QString& lastTime)
{
    Text(this, Indexed("lbl1", 0), ShownText(LocalText(35, languageIndex)), 240, 240, 1200);
    Text(this, Indexed("Label1", 0), firstTime, 1500, 240, 3000);
    Text(this, Indexed("lbl1", 1), ShownText(LocalText(36, languageIndex)), 240, 660, 1200);
    Text(this, Indexed("Label1", 1), lastTime, 1500, 660, 3000);
}

void RecordsDialog::BuildButtons(int16_t languageIndex)
{
    auto* read = CaptionButton(this, Indexed("jcbutton3", 0), ShownText(LocalText(18, languageIndex)));
    read->setToolTip(ShownText(LocalText(1000, languageIndex)).trimmed());
    PlaceTwips(read, 600, 1260, 1500, 480);
    auto* cancel = CaptionButton(this, Indexed("jcbutton3", 1), ShownText(LocalText(17, languageIndex)));
    cancel->setToolTip(ShownText(LocalText(1016, languageIndex)).trimmed());
    PlaceTwips(cancel, 2700, 1260, 1500, 480);
    connect(read, &QToolButton::clicked, this, [this] { done(Read); });
    connect(cancel, &QToolButton::clicked, this, [this] { done(Cancelled); });
}

int RecordsDialog::Ask()
{
    answer_ = Waiting;
    QEventLoop waiting;
    connect(this, &QDialog::finished, &waiting, &QEventLoop::quit);
    show();
    raise();
    activateWindow();
    if (answer_ == Waiting)
        waiting.exec();
    // Also when the program quit under the dialog: the phase is skipped.
    return answer_ == Waiting ? Closed : answer_;
}

void RecordsDialog::done(int answer)
{
    answer_ = answer;
    QDialog::done(answer);
}

void RecordsDialog::reject()
{
    done(Closed);
}

int AskRecordsDialog(int16_t languageIndex, const QString& caption, const QString& firstTime,
                     const QString& lastTime)
{
    RecordsDialog dialog(languageIndex, caption, firstTime, lastTime);
    return dialog.Ask();
}

}  // namespace kestrel
