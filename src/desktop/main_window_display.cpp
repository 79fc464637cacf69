// What Form5 shows of the probe: live values, identity, icons and gauges.
#include "widgets/colours.h"
#include "widgets/draw_progress_bar.h"
#include "desktop/main_window.h"
#include "widgets/named_widgets.h"
#include "widgets/picture_box.h"
#include "widgets/user_dialogs.h"

#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolButton>

#include <map>

namespace kestrel {

namespace {

const std::map<ProbeField, const char*>& FieldLabels()
{
    static const std::map<ProbeField, const char*> labels{
        {ProbeField::DeviceCode, "Label8(0)"},
        {ProbeField::FirmwareVersion, "Label8(1)"},
        {ProbeField::Serial, "Label8(2)"},
        {ProbeField::RnNow, "Label3(6)"},
        {ProbeField::RnLong, "Label3(9)"},
        {ProbeField::Temperature, "Label3(13)"},
        {ProbeField::Humidity, "Label3(14)"},
        {ProbeField::ProbeTime, "Label2"},
        {ProbeField::RecordCount, "Label8(5)"},
        {ProbeField::SpectrumCount, "Label8(6)"},
        {ProbeField::TemperatureCaption, "Label3(1)"},
        {ProbeField::HumidityCaption, "Label3(2)"},
        {ProbeField::RecordCountCaption, "Label8(3)"},
        {ProbeField::SpectrumCountCaption, "Label8(4)"},
    };
    return labels;
}

// Download and upgrade progress: blue to green, white text (0x00BBGGRR).
constexpr GaugeColours kProgressColours{0xFFFFFF, 0xFF0000, 0xFF0000, 0x00FF00};

}  // namespace

QLabel* MainWindow::LabelFor(ProbeField field) const
{
    const auto found = FieldLabels().find(field);
    return found == FieldLabels().end() ? nullptr : Control<QLabel>(this, QLatin1String(found->second));
}

void MainWindow::ShowProbeField(ProbeField field, const QString& text)
{
    if (field == ProbeField::PcTime) {
        if (auto* pcClock = Control<QLineEdit>(this, Indexed("Text1", 3)))
            pcClock->setText(text);
        return;
    }
    if (QLabel* label = LabelFor(field))
        label->setText(ShownText(text));
    // The settings page shows the probe clock too.
    if (field == ProbeField::ProbeTime) {
        if (auto* clock = Control<QLabel>(this, QStringLiteral("Label4")))
            clock->setText(text);
    }
}

void MainWindow::SetStatusText(const QString& text)
{
    // One line in the status bar: its line breaks become spaces.
    QString line = ShownText(text);
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (auto* status = Control<QLabel>(statusBar_, QStringLiteral("Label1")))
        status->setText(line);
}

void MainWindow::SetIndicatorVisible(Indicator indicator, bool visible)
{
    const int index = indicator == Indicator::HvSwitch ? 2 : 3;
    if (QWidget* icon = Control(statusBar_, Indexed("Image3", index)))
        icon->setVisible(visible);
}

void MainWindow::SetActionButtonsEnabled(bool enabled)
{
    for (int i = 1; i <= 4; ++i) {
        if (QWidget* button = Control(toolbar_, Indexed("jcbutton1", i)))
            button->setEnabled(enabled);
    }
}

void MainWindow::SetLinkBusyIcon(bool busy)
{
    Control(statusBar_, Indexed("Image3", 0))->setVisible(busy);
    Control(statusBar_, Indexed("Image3", 1))->setVisible(!busy);
}

void MainWindow::DrawBatteryGauge(int percent)
{
    DrawGauge(percent, BatteryGaugeColours(percent));
}

void MainWindow::DrawGauge(int percent, const GaugeColours& colours)
{
    DrawProgressBar(percent, battery_, batteryText_, true, colours.text, colours.lowText, colours.start, colours.end);
    batteryText_->setGeometry(battery_->rect());
}

void MainWindow::DrawDownloadGauge(int percent)
{
    DrawGauge(percent, kProgressColours);
}

void MainWindow::DrawUpgradeGauge(int percent, const GaugeColours& c)
{
    auto* gauge = Control<PictureBox>(this, Indexed("Picture4", 0));
    auto* text = Control<QLabel>(gauge, QStringLiteral("Label6"));
    DrawProgressBar(percent, gauge, text, true, c.text, c.lowText, c.start, c.end);
    if (text)
        text->setGeometry(gauge->rect());
}

void MainWindow::ShowLoginButtons(bool loggedIn)
{
    Control(this, Indexed("jcbutton4", 0))->setVisible(!loggedIn);
    Control(this, Indexed("jcbutton4", 1))->setVisible(loggedIn);
}

}  // namespace kestrel
