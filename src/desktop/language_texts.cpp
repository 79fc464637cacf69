#include "desktop/language_texts.h"

#include "shell/application_state.h"
#include "shell/string_table.h"
#include "desktop/main_window.h"
#include "widgets/named_widgets.h"
#include "widgets/user_dialogs.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include "archive/ui/archive_page_texts.h"

#include <QTabWidget>

namespace kestrel {

namespace {

struct Text {
    const char* control;
    int number;  // string n of the table
};

// Labels and button captions.
constexpr Text kCaptions[] = {
    {"Check2", 77},    {"Label3(0)", 10},    {"Label3(3)", 11},    {"jcbutton1(5)", 15},
    {"lbl1(0)", 35},   {"lbl1(9)", 36},      {"lbl1(3)", 38},      {"lbl1(1)", 55},
    {"lbl1(4)", 44},   {"lbl1(5)", 45},      {"lbl1(6)", 46},      {"lbl1(7)", 47},
    {"lbl1(8)", 48},   {"jcbutton3(0)", 18}, {"jcbutton3(1)", 19},
};

constexpr Text kTooltips[] = {
    {"jcbutton1(1)", 1000}, {"jcbutton1(2)", 1001}, {"jcbutton1(3)", 1002}, {"jcbutton1(4)", 1003},
    {"jcbutton1(0)", 1004}, {"jcbutton1(5)", 1005}, {"jcbutton2(0)", 1006}, {"jcbutton2(1)", 1007},
    {"jcbutton2(2)", 1008}, {"jcbutton2(3)", 1009}, {"jcbutton4(0)", 1010}, {"jcbutton4(2)", 1011},
    {"jcbutton4(3)", 1012}, {"jcbutton4(4)", 1013}, {"jcbutton3(0)", 1014}, {"jcbutton3(1)", 1015},
    {"ImageCombo1", 1017},
};

constexpr Text kMenuItems[] = {{"m1", 50}, {"m2", 51}, {"m3", 52}};

void SetCaption(const QWidget& window, const QString& name, const QString& text)
{
    QWidget* control = Control(&window, name);
    if (auto* label = qobject_cast<QLabel*>(control))
        label->setText(ShownText(text));
    else if (auto* button = qobject_cast<QAbstractButton*>(control))
        button->setText(ShownText(text).trimmed());  // a button's caption has one line
}

void SetTooltip(const QWidget& window, const QString& name, const QString& text)
{
    if (QWidget* control = Control(&window, name))
        control->setToolTip(ShownText(text));
}

void LabelTabs(QTabWidget* tabs, int16_t language)
{
    if (!tabs)
        return;
    const QString captions[] = {QStringLiteral("&Data"), LocalText(12, language), LocalText(13, language),
                                LocalText(14, language)};
    for (int i = 0; i < tabs->count() && i < 4; ++i)
        tabs->setTabText(i, ShownText(captions[i]));
    if (tabs->count() > 4)
        tabs->setTabText(4, ArchivePageWords(ArchivePageText::Tab, language));
}

}  // namespace

void LabelMainWindow(MainWindow& window, const ApplicationState& state)
{
    const int16_t language = state.LanguageIndex;
    for (const Text& text : kCaptions)
        SetCaption(window, QLatin1String(text.control), LocalText(text.number, language));
    const QString colon = QStringLiteral(":");
    SetCaption(window, QStringLiteral("Label3(1)"), LocalText(5, language) + colon);
    SetCaption(window, QStringLiteral("Label3(2)"), LocalText(6, language) + colon);
    SetCaption(window, QStringLiteral("Label3(13)"), QString::number(state.Temperature));
    SetCaption(window, QStringLiteral("Label3(14)"), QString::number(state.Humidity));
    window.SetStatusText(LocalText(3, language) + state.ProbeList.value(state.SelectedProbe));
    LabelTabs(window.Tabs(), language);
    for (const Text& item : kMenuItems) {
        if (auto* action = window.findChild<QAction*>(QLatin1String(item.control)))
            action->setText(ShownText(LocalText(item.number, language)));
    }
    for (const Text& text : kTooltips)
        SetTooltip(window, QLatin1String(text.control), LocalText(text.number, language));
}

}  // namespace kestrel
