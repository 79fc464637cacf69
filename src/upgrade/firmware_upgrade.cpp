#include "upgrade/firmware_upgrade.h"

#include "protocol/monitoring_pause.h"
#include "protocol/pauses.h"
#include "protocol/port_detection.h"
#include "protocol/probe_link.h"
#include "shell/application_state.h"
#include "shell/frontend.h"
#include "shell/string_table.h"

#include <functional>

namespace kestrel {

namespace {

constexpr int kAfterBootloaderMs = 200;
constexpr int kBeforeResetMs = 500;
const QString kTitle = QStringLiteral("kestrelGAUGE");
const QString kBootloaderError = QStringLiteral("Error by switching to BOOTLOADER");
const QString kFatalError = QStringLiteral("Fatal error in process of UPGRADE !");

// The upgrade panel and, once the upgrade is confirmed, the disabled main
// window: both come back on every way out.
class UpgradeScreen {
public:
    explicit UpgradeScreen(Frontend& frontend) : frontend_(frontend) { frontend_.showUpgradePanel(true); }
    ~UpgradeScreen()
    {
        if (windowDisabled_)
            frontend_.setMainWindowEnabled(true);
        frontend_.showUpgradePanel(false);
    }
    UpgradeScreen(const UpgradeScreen&) = delete;
    UpgradeScreen& operator=(const UpgradeScreen&) = delete;

    void DisableMainWindow()
    {
        frontend_.setMainWindowEnabled(false);
        windowDisabled_ = true;
    }

private:
    Frontend& frontend_;
    bool windowDisabled_ = false;
};

class Upgrader {
public:
    explicit Upgrader(ProbeLink& link) : link_(link), s_(link.state()), fe_(link.frontend()) {}

    UpgradeOutcome Run(const std::function<QString()>& chooseFile);

private:
    bool LoadFile(const QString& path, FirmwareFile& file);
    void Program(const FirmwareFile& file);
    bool SendSections(const QByteArray& image);
    void Reset(bool everySectionSent);
    bool Step(const char* code);
    void Fail(UpgradeResult result, const QString& message);

    ProbeLink& link_;
    ApplicationState& s_;
    Frontend& fe_;
    UpgradeOutcome outcome_;
};

UpgradeOutcome Upgrader::Run(const std::function<QString()>& chooseFile)
{
    if (!s_.CanUpgrade) {
        fe_.showMessage(LocalText(56, s_.LanguageIndex), MessageIcon::Information, kTitle);
        return {UpgradeResult::NotAllowed, 0, -1, LocalText(56, s_.LanguageIndex).trimmed()};
    }
    MonitoringPause pause(link_, true);
    const QString path = chooseFile();
    if (path.isEmpty())
        return {UpgradeResult::NoFile, 0, -1, {}};
    UpgradeScreen screen(fe_);
    FirmwareFile file;
    if (!LoadFile(path, file))
        return outcome_;
    const bool confirmed = fe_.askYesNo(LocalText(59, s_.LanguageIndex), kTitle);
    screen.DisableMainWindow();
    if (!confirmed)
        return {UpgradeResult::Declined, 0, -1, {}};
    Program(file);
    return outcome_;
}

// Nothing reaches the probe from a file the image cannot hold exactly.
bool Upgrader::LoadFile(const QString& path, FirmwareFile& file)
{
    file = ReadFirmwareFile(path, s_.LanguageIndex);
    fe_.showUpgradeLines(file.lines);
    if (file.usable())
        return true;
    const QString message = LocalText(100, s_.LanguageIndex) + file.problem;
    fe_.showMessage(message, MessageIcon::Critical, kTitle);
    outcome_ = {UpgradeResult::FileRefused, 0, -1, message};
    return false;
}

void Upgrader::Program(const FirmwareFile& file)
{
    if (!Step("B")) {
        Fail(UpgradeResult::BootloaderFailed, kBootloaderError);
        Step("R");
        return;
    }
    PauseWithoutEvents(kAfterBootloaderMs);
    const bool everySectionSent = SendSections(file.image);
    PauseWithoutEvents(kBeforeResetMs);
    Reset(everySectionSent);
}

bool Upgrader::SendSections(const QByteArray& image)
{
    for (int address = 0; address <= kLastSectionAddress; address += kSectionSize) {
        s_.ProgramSection = ProgramSectionAt(image, address);
        fe_.setMainStatus(SectionStatusText(address));
        fe_.setUpgradeProgress(SectionPercent(address), UpgradeGaugeColours());
        if (!Step("P")) {
            outcome_.failedSectionAddress = address;
            Fail(UpgradeResult::SectionFailed, kFatalError);
            return false;
        }
        ++outcome_.sectionsWritten;
    }
    return true;
}

void Upgrader::Reset(bool everySectionSent)
{
    if (!Step("R")) {
        Fail(UpgradeResult::ResetFailed, kFatalError);
        return;
    }
    if (everySectionSent) {
        outcome_.result = UpgradeResult::Completed;
        fe_.showMessage(LocalText(60, s_.LanguageIndex), MessageIcon::Information, kTitle);
    }
    RedetectProbe(link_);
}

bool Upgrader::Step(const char* code)
{
    return !UpgradeStepFailed(link_.ProbeCommand(QString::fromLatin1(code)));
}

// The first failure names the outcome; a failed R after it only adds its message.
void Upgrader::Fail(UpgradeResult result, const QString& message)
{
    if (outcome_.problem.isEmpty()) {
        outcome_.result = result;
        outcome_.problem = message + QStringLiteral(" (") + QString::fromLatin1(s_.ReplyText) + u')';
    }
    fe_.showMessage(message, MessageIcon::Critical, kTitle);
}

}  // namespace

GaugeColours UpgradeGaugeColours()
{
    return {0xFFFFFF, 0xFF0000, 0xFF0000, 0x00FF00};
}

bool UpgradeStepFailed(const ProbeReply& reply)
{
    return !reply.Ok() || reply.body.isEmpty() || reply.body.toLower().contains("err");
}

UpgradeOutcome UpgradeFirmware(ProbeLink& link)
{
    const int16_t language = link.state().LanguageIndex;
    const QString title = LocalText(57, language);
    QString description = LocalText(58, language);
    while (description.endsWith(u'\r') || description.endsWith(u'\n'))
        description.chop(1);
    description += QStringLiteral(" .hex ");
    Frontend& frontend = link.frontend();
    return Upgrader(link).Run([&] { return frontend.askOpenFileName(title, description, QStringLiteral("*.hex")); });
}

UpgradeOutcome UpgradeFirmwareFromFile(ProbeLink& link, const QString& path)
{
    return Upgrader(link).Run([&] { return path; });
}

}  // namespace kestrel
