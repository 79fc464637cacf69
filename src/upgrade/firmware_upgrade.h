#pragma once
// Replaces the probe's program through its bootloader: B, then P for each of
// the 224 sections of 128 bytes, then R and a new probe search.

#include "protocol/probe_reply.h"
#include "shell/battery_gauge.h"
#include "upgrade/firmware_image.h"

#include <QString>

namespace kestrel {

class ProbeLink;
struct ApplicationState;

enum class UpgradeResult {
    NotAllowed,        // CanUpgrade is not set
    NoFile,            // the file dialog was cancelled
    FileRefused,       // the HEX file cannot be used; nothing was sent
    Declined,          // No to "Do you want to run Upgrade?"; nothing was sent
    BootloaderFailed,  // B failed (R was sent)
    SectionFailed,     // a P failed: no further sections (R was sent)
    ResetFailed,       // every section went, but R failed
    Completed,         // every section and R went; the probe was searched for
};

struct UpgradeOutcome {
    UpgradeResult result = UpgradeResult::NotAllowed;
    int sectionsWritten = 0;
    int failedSectionAddress = -1;
    QString problem;  // the refusal or the failed step's reply
};

// The upgrade button: asks for the HEX file through the front end.
UpgradeOutcome UpgradeFirmware(ProbeLink& link);
// The same with the file already chosen (the command line).
UpgradeOutcome UpgradeFirmwareFromFile(ProbeLink& link, const QString& path);

// The upgrade gauge runs from blue to cyan; its text is red below 49 %, then white.
GaugeColours UpgradeGaugeColours();

// A step of the exchange failed: the command was not answered in full and
// checked, or the probe's reply is empty or says "err" in any letter case.
bool UpgradeStepFailed(const ProbeReply& reply);

}  // namespace kestrel
