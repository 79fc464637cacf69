// Replies that identify the probe (C, V), carry its live values (D) and its
// clock (T).

#include "protocol/models.h"
#include "protocol/parse_context.h"
#include "protocol/reply_layouts.h"
#include "shell/frontend.h"
#include "shell/text_helpers.h"

namespace kestrel {
namespace {

// The capability flags start from nothing on every C reply, so a probe
// swapped for an older one loses the indicators of the previous one.
void DeriveCapabilities(ApplicationState& state, Frontend& frontend)
{
    const ProbeModel model = ModelOf(state);
    frontend.setIndicatorVisible(Indicator::HvSwitch, false);
    frontend.setIndicatorVisible(Indicator::Upgrade, false);
    frontend.showProbeField(ProbeField::DeviceCode, state.DeviceCode);
    frontend.showProbeField(ProbeField::FirmwareVersion, state.FirmwareVersion);
    state.HasHvSwitch = model.hvSwitch;
    state.CanUpgrade = model.canUpgrade;
    if (state.CanUpgrade)
        frontend.setIndicatorVisible(Indicator::Upgrade, true);
    if (state.HasHvSwitch)
        frontend.setIndicatorVisible(Indicator::HvSwitch, true);
}

}  // namespace

void ParseCode(ParseContext& context)
{
    ApplicationState& state = context.state;
    const Layout<ApplicationState> layout = CodeLayout(context.highSpeed());
    context.walker.walk(layout, context.base(), state);
    DeriveCapabilities(state, context.frontend);
    context.lines(DumpLines(layout, state));
    context.frontend.setMainStatus(QStringLiteral("Code : ") + state.DeviceCode);
}

void ParseSerial(ParseContext& context)
{
    ApplicationState& state = context.state;
    context.walker.walk(SerialLayout(), context.base(), state);
    context.lines(DumpLines(SerialLayout(), state));
    context.frontend.appendConsole(QStringLiteral("\r\n"));
    // The display field drops the NUL padding that the console keeps.
    context.frontend.showProbeField(ProbeField::Serial, QString::fromLatin1(TrimTrailingNuls(state.ProbeSerial)));
}

void ParseLiveData(ParseContext& context)
{
    ApplicationState& state = context.state;
    const Layout<ApplicationState> layout = LiveDataLayout(context.highSpeed());
    context.walker.walk(layout, 0, state);
    state.ProbeErrorFlagsValid = context.highSpeed();
    context.lines(DumpLines(layout, state));
    if (!context.highSpeed())
        context.frontend.appendConsole(QStringLiteral("\r\n"));
}

void ParseClock(ParseContext& context)
{
    ApplicationState& state = context.state;
    // The clock reply follows the request's length field, which follows the model.
    const int base = ModelOf(state).clockLengthField == 2 ? kFastBase : kSlowBase;
    context.walker.walk(ClockLayout(), base, state);
    context.lines(DumpLines(ClockLayout(), state));
}

}  // namespace kestrel
