// Replies of the service block (W) and the user block (U).

#include "protocol/models.h"
#include "protocol/parse_context.h"
#include "protocol/reply_layouts.h"

namespace kestrel {
namespace {

void ApplyHvLetter(ParseContext& context)
{
    ApplicationState& state = context.state;
    const auto letter = context.walker.read(context.base() + kHvLetterOffset, Text(1), "HV letter");
    if (!letter)
        return;
    if (letter->bytes == "Z")
        state.HvSwitch = HvSwitchState::Checked;
    else if (letter->bytes == "V")
        state.HvSwitch = HvSwitchState::Unchecked;
}

// Shown from the check box, whether or not this probe sent a letter.
QStringList HvLines(const ApplicationState& state)
{
    switch (state.HvSwitch) {
    case HvSwitchState::Checked:
        return {QStringLiteral("HV : ON")};
    case HvSwitchState::Unchecked:
        return {QStringLiteral("HV : OFF")};
    case HvSwitchState::Grayed:
        break;
    }
    return {};
}

}  // namespace

void ParseServiceBlock(ParseContext& context)
{
    ApplicationState& state = context.state;
    context.walker.walk(ServiceBlockLayout(), context.base(), state);
    if (state.HasHvSwitch)
        ApplyHvLetter(context);
    context.blockLines(DumpLines(ServiceBlockLayout(), state) + HvLines(state));
}

void ParseUserBlock(ParseContext& context)
{
    ApplicationState& state = context.state;
    const bool withGps = ModelOf(state).gpsByte;
    context.walker.walk(UserBlockLayout(), context.base(), state);
    if (withGps)
        context.walker.walk(GpsLayout(), context.base(), state);
    QStringList texts = DumpLines(UserBlockLayout(), state);
    if (withGps)
        texts += DumpLines(GpsLayout(), state);
    context.blockLines(texts);
}

}  // namespace kestrel
