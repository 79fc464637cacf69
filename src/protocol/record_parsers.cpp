// Replies of Z (records) and S (spectra), single or in SD blocks.

#include "protocol/models.h"
#include "protocol/parse_context.h"
#include "protocol/reply_layouts.h"
#include "protocol/request_bodies.h"

namespace kestrel {
namespace {

constexpr int kRecordsPerBlock = 16;
constexpr int kSpectraPerBlock = 5;

// The probe sends one concentration and the method it was measured by.
// Only method 1 (AC) moves it to ACRn; any other method byte is kept as
// read but stored like method 0, so an unknown method still shows a value.
void PlaceConcentration(ProbeRecord& record)
{
    if (record.Alg == 1) {
        record.ACRn = record.ARn;
        record.ARn = 0;
    } else {
        record.ACRn = 0;
    }
}

// The spectrum table keeps the measuring time in a signed 16-bit column;
// readers add 65535 back to a negative value.
int32_t FoldMeasuringTime(int32_t seconds)
{
    return seconds > 32767 ? seconds - 65535 : seconds;
}

void FlagTime(ProbeRecord& record)
{
    record.timeInvalid = !IsClockTime(record.time);
}

void ParseSlowRecord(ParseContext& context)
{
    ApplicationState& state = context.state;
    const Layout<ProbeRecord> layout = RecordLayout(false);
    context.walker.walk(layout, kSlowBase, state.LastRecord);
    FlagTime(state.LastRecord);
    PlaceConcentration(state.LastRecord);
    state.ProbeTime = state.LastRecord.time;
    context.lines(DumpLines(layout, state.LastRecord));
    context.items.records = {state.LastRecord};
}

void ParseFastRecords(ParseContext& context)
{
    ApplicationState& state = context.state;
    const Layout<ProbeRecord> layout = RecordLayout(true);
    const bool block = ModelOf(state).sdBlocks;
    state.RecordBlock = {};
    for (int k = 0; k < (block ? kRecordsPerBlock : 1); ++k) {
        ProbeRecord& record = state.RecordBlock[k];
        context.walker.walk(layout, kFastBase + kRecordStride * k, record);
        FlagTime(record);
        state.ProbeTime = record.time;
        context.lines({QStringLiteral("Record No.:%1").arg(k + 1)});
        context.lines(DumpLines(layout, record));
        context.items.records.append(record);
    }
    if (!block)
        state.LastRecord = state.RecordBlock[0];
    context.replyLine();
}

SpectrumReading ReadSpectrum(ParseContext& context, Layout<SpectrumReading> layout, int base, SpectrumReading reading)
{
    context.walker.walk(layout, base, reading);
    reading.spectrum.timeInvalid = !IsClockTime(reading.spectrum.time);
    reading.spectrum.measuringTime = FoldMeasuringTime(reading.seconds);
    context.state.ProbeTime = reading.spectrum.time;
    return reading;
}

void ParseSingleSpectrum(ParseContext& context, SpectrumForm form)
{
    ApplicationState& state = context.state;
    const Layout<SpectrumReading> layout = SpectrumLayout(form);
    SpectrumReading reading =
        ReadSpectrum(context, layout, context.base(), {state.LastSpectrum, state.SpectrumDuration});
    state.LastSpectrum = reading.spectrum;
    state.SpectrumDuration = reading.seconds;
    context.lines(DumpLines(layout, reading));
    context.items.spectra = {reading.spectrum};
}

// Block 0 is the spectrum being measured: only its channels reach LastSpectrum.
void ParseLiveSpectrum(ParseContext& context)
{
    ApplicationState& state = context.state;
    const Layout<SpectrumReading> layout = SpectrumLayout(SpectrumForm::LiveBlock);
    state.SpectrumBlock = {};
    SpectrumReading reading = ReadSpectrum(context, layout, kFastBase, {});
    state.SpectrumBlock[0] = reading.spectrum;
    state.LastSpectrum.channels = reading.spectrum.channels;
    state.SpectrumDuration = reading.seconds;
    context.lines(DumpLines(layout, reading));
    context.items.spectra = {reading.spectrum};
}

void ParseSpectrumBlock(ParseContext& context)
{
    ApplicationState& state = context.state;
    const Layout<SpectrumReading> layout = SpectrumLayout(SpectrumForm::StoredBlock);
    state.SpectrumBlock = {};
    for (int k = 0; k < kSpectraPerBlock; ++k) {
        SpectrumReading reading = ReadSpectrum(context, layout, kFastBase + kSpectrumStride * k, {});
        state.SpectrumBlock[k] = reading.spectrum;
        context.lines(DumpLines(layout, reading));
        context.items.spectra.append(reading.spectrum);
    }
}

}  // namespace

void ParseRecords(ParseContext& context)
{
    if (context.highSpeed())
        ParseFastRecords(context);
    else
        ParseSlowRecord(context);
}

void ParseSpectra(ParseContext& context)
{
    const ApplicationState& state = context.state;
    if (!context.highSpeed())
        ParseSingleSpectrum(context, SpectrumForm::SlowSingle);
    else if (!ModelOf(state).sdBlocks)
        ParseSingleSpectrum(context, SpectrumForm::FastSingle);
    else if (BlockIndex(state) == 0)
        ParseLiveSpectrum(context);
    else
        ParseSpectrumBlock(context);
}

}  // namespace kestrel
