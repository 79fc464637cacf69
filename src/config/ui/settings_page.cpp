/*
 * Connects the settings tab's existing controls, found by name on the page, to the settings rules,
 * with view_ as the state they share. Every Read, Write or Enter copies view_ and hands the copy
 * to work that runs where the link runs. When that work ends, the copy replaces view_, ShowView
 * pushes it into the controls, and the live cycle starts again. Write first pulls the controls
 * back into view_ through TakeView. The first three text fields are limited on every keystroke.
 */
#include "config/ui/settings_page.h"

#include "config/settings_fields.h"
#include "config/ui/parameter_window_parts.h"
#include "protocol/link_engine.h"
#include "protocol/probe_link.h"
#include "widgets/named_widgets.h"
#include "upgrade/firmware_upgrade.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include <memory>

namespace kestrel {

namespace {

// Matches Text1(0..2) by position, and LimitField indexes it directly, so only indices 0 to 2 are
// valid.
constexpr SettingsNumberField kNumberFields[] = {SettingsNumberField::AlarmLimit, SettingsNumberField::RecordInterval,
                                                 SettingsNumberField::SpectrumInterval};

}  // namespace

SettingsPage::SettingsPage(ProbeLink& link, QWidget* page, std::function<void(bool)> setCycleRunning,
                           QObject* parent)
    : QObject(parent), link_(link), page_(page), setCycleRunning_(std::move(setCycleRunning))
{
    // Only the three number fields get key rules; Text1(3), the PC clock text, is left free.
    for (int i = 0; i < 3; ++i) {
        if (auto* field = Control<QLineEdit>(page_, Indexed("Text1", i))) {
            ApplyNumberKeyRules(field);
            connect(field, &QLineEdit::textEdited, this, [this, i] { LimitField(i); });
        }
    }
    if (auto* read = Control<QAbstractButton>(page_, Indexed("jcbutton3", 0)))
        connect(read, &QAbstractButton::clicked, this, &SettingsPage::Read);
    if (auto* write = Control<QAbstractButton>(page_, Indexed("jcbutton3", 1)))
        connect(write, &QAbstractButton::clicked, this, &SettingsPage::Write);
}

// The work runs on a copy of the page's view, where the link runs; the page
// shows the copy when it is done. The live cycle stands from the click to
// the end.
void SettingsPage::RunOnView(LinkRequest kind, std::function<void(SettingsTabView&)> work, std::function<void()> done)
{
    if (setCycleRunning_)
        setCycleRunning_(false);
    // The work and the completion both hold this copy, so view_ itself is never touched where the
    // link runs, and the copy lives until the completion has read it.
    auto view = std::make_shared<SettingsTabView>(view_);
    RunUserAction(
        link_, [view, work = std::move(work)] { work(*view); },
        [this, view, done = std::move(done)] {
            // The whole view is replaced, so anything typed into the page while the work ran is
            // overwritten by what the work produced.
            view_ = *view;
            ShowView();
            // The cycle restarts only after the page shows the result, and before the caller's
            // done.
            if (setCycleRunning_)
                setCycleRunning_(true);
            if (done)
                done();
        },
        kind);
}

void SettingsPage::Enter()
{
    RunOnView(LinkRequest::Settings, [this](SettingsTabView& view) { EnterSettingsTab(link_, view); });
}

void SettingsPage::Read()
{
    RunOnView(LinkRequest::Settings, [this](SettingsTabView& view) { ReadSettings(link_, view); });
}

void SettingsPage::Write()
{
    // Without this, the write would send the values last shown rather than what the user typed.
    TakeView();
    RunOnView(LinkRequest::Settings, [this](SettingsTabView& view) {
        // Runs where the link runs, before WriteSettings sets the probe clock.
        if (beforeClockSet_)
            beforeClockSet_();
        WriteSettings(link_, view);
    });
}

void SettingsPage::Upgrade(std::function<void()> done)
{
    // The upgrade does not use the view, so the page's controls are not refreshed afterwards.
    if (setCycleRunning_)
        setCycleRunning_(false);
    RunUserAction(
        link_, [this] { UpgradeFirmware(link_); },
        [this, done = std::move(done)] {
            if (setCycleRunning_)
                setCycleRunning_(true);
            if (done)
                done();
        },
        LinkRequest::Upgrade);
}

void SettingsPage::LimitField(int index)
{
    // Non-null here, because the constructor connects this only for fields it found.
    auto* field = Control<QLineEdit>(page_, Indexed("Text1", index));
    const QString limited = SettingsFieldAfterChange(kNumberFields[index], field->text());
    // setText does not emit textEdited, so correcting the text does not call this again.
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
    // The caption and both method options are shown or hidden together.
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
        // An index outside the combo's range, such as -1, leaves the current choice as it is.
        if (view_.utcIndex >= 0 && view_.utcIndex < utc->count())
            utc->setCurrentIndex(view_.utcIndex);
    }
}

// A control that is not found leaves its value in view_ unchanged.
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
