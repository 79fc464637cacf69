#include "config/ui/settings_page.h"

#include "config/settings_fields.h"
#include "config/ui/parameter_window_parts.h"
#include "protocol/probe_link.h"
#include "widgets/named_widgets.h"
#include "upgrade/firmware_upgrade.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace kestrel {

namespace {

constexpr SettingsNumberField kNumberFields[] = {SettingsNumberField::AlarmLimit, SettingsNumberField::RecordInterval,
                                                 SettingsNumberField::SpectrumInterval};

}  // namespace

SettingsPage::SettingsPage(ProbeLink& link, QWidget* page, std::function<void(bool)> setCycleRunning,
                           QObject* parent)
    : QObject(parent), link_(link), page_(page), setCycleRunning_(std::move(setCycleRunning))
{
    for (int i = 0; i < 3; ++i) {
        if (auto* field = Control<QLineEdit>(page_, Indexed("Text1", i))) {
            ApplyNumberKeyRules(field);
            connect(field, &QLineEdit::textEdited, this, [this, i] { LimitField(i); });
        }
    }
    if (auto* read = Control<QAbstractButton>(page_, Indexed("jcbutton3", 0)))
        connect(read, &QAbstractButton::clicked, this, [this] { link_.RunUserAction([this] { Read(); }); });
    if (auto* write = Control<QAbstractButton>(page_, Indexed("jcbutton3", 1)))
        connect(write, &QAbstractButton::clicked, this, [this] { link_.RunUserAction([this] { Write(); }); });
}

template <typename Call>
void SettingsPage::WithCycleHeld(Call call)
{
    if (setCycleRunning_)
        setCycleRunning_(false);
    call();
    if (setCycleRunning_)
        setCycleRunning_(true);
}

void SettingsPage::Enter()
{
    WithCycleHeld([this] { EnterSettingsTab(link_, view_); });
    ShowView();
}

void SettingsPage::Read()
{
    WithCycleHeld([this] { ReadSettings(link_, view_); });
    ShowView();
}

void SettingsPage::Write()
{
    TakeView();
    WithCycleHeld([this] {
        if (beforeClockSet_)
            beforeClockSet_();
        WriteSettings(link_, view_);
    });
    ShowView();
}

void SettingsPage::Upgrade()
{
    WithCycleHeld([this] { UpgradeFirmware(link_); });
}

void SettingsPage::LimitField(int index)
{
    auto* field = Control<QLineEdit>(page_, Indexed("Text1", index));
    const QString limited = SettingsFieldAfterChange(kNumberFields[index], field->text());
    if (limited != field->text())
        field->setText(limited);
}

void SettingsPage::ShowView()
{
    const QString texts[] = {view_.alarmLimitText, view_.recordIntervalText, view_.spectrumIntervalText,
                             view_.pcClockText};
    for (int i = 0; i < 4; ++i) {
        if (auto* field = Control<QLineEdit>(page_, Indexed("Text1", i)))
            field->setText(texts[i]);
    }
    for (const QString& name : {Indexed("lbl1", 7), Indexed("Option1", 0), Indexed("Option1", 1)}) {
        if (QWidget* control = Control(page_, name))
            control->setVisible(view_.methodVisible);
    }
    if (auto* a = Control<QRadioButton>(page_, Indexed("Option1", 0)))
        a->setChecked(view_.optionA);
    if (auto* ac = Control<QRadioButton>(page_, Indexed("Option1", 1)))
        ac->setChecked(view_.optionAC);
    if (auto* offset = Control<QLabel>(page_, Indexed("lbl1", 11)))
        offset->setText(view_.utcOffsetText);
    if (auto* probeClock = Control<QLabel>(page_, QStringLiteral("Label4")))
        probeClock->setText(view_.probeClockText);
    if (auto* zone = Control<QLabel>(page_, Indexed("lbl1", 12)))
        zone->setText(view_.zoneNameText);
    if (auto* gps = Control<QCheckBox>(page_, QStringLiteral("Check2"))) {
        gps->setEnabled(view_.gpsEnabled);
        gps->setChecked(view_.gpsTicked);
    }
    if (auto* utc = Control<QComboBox>(page_, QStringLiteral("ComboUTC"))) {
        utc->setEnabled(view_.gpsEnabled);
        if (view_.utcIndex >= 0 && view_.utcIndex < utc->count())
            utc->setCurrentIndex(view_.utcIndex);
    }
}

void SettingsPage::TakeView()
{
    QString* texts[] = {&view_.alarmLimitText, &view_.recordIntervalText, &view_.spectrumIntervalText,
                        &view_.pcClockText};
    for (int i = 0; i < 4; ++i) {
        if (auto* field = Control<QLineEdit>(page_, Indexed("Text1", i)))
            *texts[i] = field->text();
    }
    if (auto* a = Control<QRadioButton>(page_, Indexed("Option1", 0)))
        view_.optionA = a->isChecked();
    if (auto* ac = Control<QRadioButton>(page_, Indexed("Option1", 1)))
        view_.optionAC = ac->isChecked();
    if (auto* gps = Control<QCheckBox>(page_, QStringLiteral("Check2")))
        view_.gpsTicked = gps->isChecked();
    if (auto* utc = Control<QComboBox>(page_, QStringLiteral("ComboUTC")))
        view_.utcIndex = utc->currentIndex();
}

}  // namespace kestrel
