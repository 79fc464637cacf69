#include "protocol/port_detection.h"

#include "link/port_directory.h"
#include "link/rs_comm.h"
#include "protocol/probe_link.h"
#include "shell/application_state.h"
#include "shell/frontend.h"
#include "shell/string_table.h"

namespace kestrel {

namespace {

void ResetProbeDisplays(ApplicationState& s, Frontend& fe)
{
    fe.drawBatteryGauge(0);
    for (ProbeField field : {ProbeField::RnNow, ProbeField::RnLong, ProbeField::Temperature,
                             ProbeField::Humidity, ProbeField::ProbeTime})
        fe.showProbeField(field, QStringLiteral("-"));
    const QString colon = QStringLiteral(":");
    fe.showProbeField(ProbeField::TemperatureCaption, LocalText(5, s.LanguageIndex) + colon);
    fe.showProbeField(ProbeField::HumidityCaption, LocalText(6, s.LanguageIndex) + colon);
    for (ProbeField field : {ProbeField::DeviceCode, ProbeField::FirmwareVersion, ProbeField::Serial,
                             ProbeField::RecordCount, ProbeField::SpectrumCount})
        fe.showProbeField(field, QStringLiteral("?"));
    fe.showProbeField(ProbeField::RecordCountCaption, LocalText(68, s.LanguageIndex));
    fe.showProbeField(ProbeField::SpectrumCountCaption, LocalText(69, s.LanguageIndex));
}

// One try: a freshly opened port at the given speed, command C.
bool TryDeviceCode(ProbeLink& link, int port, int32_t baud)
{
    ApplicationState& s = link.state();
    s.OpenComPort = 0;
    s.BaudRate = baud;
    s.ComPort = static_cast<int16_t>(port);
    return link.ProbeCommand(QStringLiteral("C")).Ok();
}

bool ProbeAnswersOn(ProbeLink& link, int port)
{
    for (int32_t baud : {19200, 115200}) {
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (TryDeviceCode(link, port, baud))
                return true;
        }
    }
    return false;
}

// A port that is not the probe's is let go: another program may need it.
void ReleasePort(ProbeLink& link, int port)
{
    RS_Comm& comm = link.comm();
    comm.CommSetLine(port, RS_Comm::Rts, 0);
    comm.CommSetLine(port, RS_Comm::Dtr, 0);
    comm.CommClose(port);
    link.state().OpenComPort = 0;
}

// A search asked for from inside a search, or from an event that ran in the
// middle of an exchange, does not run.
bool SearchIsRefused(ProbeLink& link)
{
    if (link.Searching())
        return true;
    if (link.MustRefuse()) {
        link.Refuse(QStringLiteral("probe search"));
        return true;
    }
    return false;
}

}  // namespace

int DetectProbePort(ProbeLink& link)
{
    if (SearchIsRefused(link))
        return 0;
    ProbeLink::Search search(link);
    ApplicationState& s = link.state();
    Frontend& fe = link.frontend();
    fe.setActionButtonsEnabled(false);
    ResetProbeDisplays(s, fe);
    fe.clearConsole();
    s.ComPortCount = 0;
    s.ComPortList.clear();
    link.directory().refresh();

    bool found = false;
    for (int n = 1; n <= PortDirectory::kHighestPort && !found; ++n) {
            if (!link.directory().PortExists(n))
            continue;
        fe.appendConsole(QStringLiteral("Com Port %1 Exists\r\n").arg(n));
        s.ComPortList.append(static_cast<uint8_t>(n));
        s.ComPortCount = static_cast<int16_t>(s.ComPortList.size());
        found = ProbeAnswersOn(link, n);
        if (!found)
            ReleasePort(link, n);
    }
    if (!found)
        return 0;
    fe.setActionButtonsEnabled(true);
    fe.setTabsEnabled(true);
    return 1;
}

// A search that does not run leaves the result of the last one standing.
void RedetectProbe(ProbeLink& link)
{
    if (SearchIsRefused(link))
        return;
    link.state().ProbeFound = static_cast<int16_t>(DetectProbePort(link));
}

}  // namespace kestrel
