#include "protocol/reply_layouts.h"

namespace kestrel {
namespace {

// The variable's name for failure descriptions and its slot in the target.
#define FIELD(member) #member, [](auto& t) -> Slot { return &t.member; }

using StateRow = FieldRow<ApplicationState>;
using RecordRow = FieldRow<ProbeRecord>;
using SpectrumRow = FieldRow<SpectrumReading>;

constexpr const char* kDegrees = " (\xC2\xB0" "C)";  // UTF-8 degree sign

const StateRow kCodeSlow[] = {
    {0, Text(20), FIELD(DeviceCode), "Code : ", Shown::Text},
    {10, Text(10), FIELD(FirmwareVersion)},
};

const StateRow kCodeFast[] = {
    {0, Text(10), FIELD(DeviceCode), "Code : ", Shown::Text},
    {10, Text(10), FIELD(FirmwareVersion)},
};

const StateRow kSerial[] = {
    {0, Text(10), FIELD(ProbeSerial), "S/N : ", Shown::Text},
};

const StateRow kClock[] = {
    {0, kTime32, FIELD(ProbeTime), "Real time =", Shown::DateTime},
};

const StateRow kLiveSlow[] = {
    {4, kUint16, FIELD(RnMeasureTime), "T_meas_Rn = ", Shown::Duration},
    {6, kUint32, FIELD(RnConcentration), "Rn_conc = ", Shown::Number, " (Bq/m3)"},
    {29, kUint32, FIELD(RnLongConcentration), "Rn_conc_P = ", Shown::Number, " (Bq/m3)"},
    {10, kInt8, FIELD(Temperature), "Temperature = ", Shown::Number, kDegrees},
    {11, kUint8, FIELD(Humidity), "Rel.humidity = ", Shown::Number, " (%)"},
    {12, kUint32, FIELD(PulseCounts[0]), "N(1) = ", Shown::Number, " (Imp)"},
    {16, kUint32, FIELD(PulseCounts[1]), "N(2) = ", Shown::Number, " (Imp)"},
    {20, kUint32, FIELD(PulseCounts[2]), "N(3) = ", Shown::Number, " (Imp)"},
    {24, kUint32, FIELD(PulseCounts[3]), "N(4) = ", Shown::Number, " (Imp)"},
    {28, kUint8, FIELD(HvState), "HV = "},
    {33, kUint16, FIELD(RecordMeasureTime), "Tmea_R = ", Shown::Number, " (s)"},
    {35, kUint16, FIELD(RecordCount), "Number_R = "},
    {37, kUint16, FIELD(SpectrumMeasureTime), "Tmea_S = ", Shown::Number, " (s)"},
    {39, kUint16, FIELD(SpectrumCount), "Number_S = "},
    {41, kUint32, FIELD(TotalPulses), "N_total = ", Shown::Number, " (Imp)"},
    {45, kUint8, FIELD(UsbPower), "USB_p = "},
    {46, kUint16, FIELD(BatteryVoltage), "U_acu = ", Shown::Number, " (mV)"},
};

const StateRow kLiveFast[] = {
    {5, kTime32, FIELD(ProbeTime), "Real time =", Shown::DateTime},
    {11, kUint32, FIELD(RnConcentration), "RnA_conc = ", Shown::Number, " (Bq/m3)"},
    {19, kUint32, FIELD(RnLongConcentration), "RnA_conc_P = ", Shown::Number, " (Bq/m3)"},
    {15, kUint32, FIELD(RnConcentrationAC), "RnAC_conc = ", Shown::Number, " (Bq/m3)"},
    {23, kUint32, FIELD(RnLongConcentrationAC), "RnAC_conc_P = ", Shown::Number, " (Bq/m3)"},
    {27, kUint16, FIELD(RnMeasureTime), "T_meas_Rn = ", Shown::Duration},
    {9, kInt8, FIELD(Temperature), "Temperature = ", Shown::Number, kDegrees},
    {10, kUint8, FIELD(Humidity), "Rel.humidity = ", Shown::Number, " (%)"},
    {29, kUint32, FIELD(PulseCounts[0]), "N(1) = ", Shown::Number, " (Imp)"},
    {33, kUint32, FIELD(PulseCounts[1]), "N(2) = ", Shown::Number, " (Imp)"},
    {37, kUint32, FIELD(PulseCounts[2]), "N(3) = ", Shown::Number, " (Imp)"},
    {41, kUint32, FIELD(PulseCounts[3]), "N(4) = ", Shown::Number, " (Imp)"},
    {45, kUint8, FIELD(HvState), "HV = "},
    {46, kUint16, FIELD(RecordMeasureTime), "Tmea_R = ", Shown::Number, " (s)"},
    {48, kUint32, FIELD(RecordCount), "Number_R = "},
    {52, kUint16, FIELD(SpectrumMeasureTime), "Tmea_S = ", Shown::Number, " (s)"},
    {54, kUint32, FIELD(SpectrumCount), "Number_S = "},
    {58, kUint32, FIELD(TotalPulses), "N_total = ", Shown::Number, " (Imp)"},
    {62, kUint8, FIELD(UsbPower), "USB_p = "},
    {63, kUint16, FIELD(BatteryVoltage), "U_acu = ", Shown::Number, " (mV)"},
    {65, kUint8, FIELD(ProbeErrorFlags), "Error = ", Shown::Bits},
};

const StateRow kServiceBlock[] = {
    {0, kUint8, FIELD(Threshold1), "Th_1 : "},
    {1, kUint8, FIELD(Threshold2), "Th_2 : "},
    {2, kUint8, FIELD(Threshold3), "Th_3 : "},
    {3, kUint16, FIELD(CalFactorA), "Cal.Factor A : "},
    {5, kUint16, FIELD(CalFactorAC), "Cal.Factor AC : "},
    {7, kUint16, FIELD(AlarmLimit), "Sig.Limit : "},
    {9, kUint8, FIELD(Amplifier), "Amplifier : "},
    {10, kUint8, FIELD(Offset), "Off_Set : "},
};

const StateRow kUserBlock[] = {
    {0, kUint16, FIELD(AlarmLimit), "Sig.Limit : "},
    {2, kUint8, FIELD(RecordPeriod), "T-record (min) : "},
    {3, kUint16, FIELD(SpectrumPeriod), "T-spectrum (min) : "},
    {5, kUint8, FIELD(Algorithm), "Algoritmus : "},
};

const StateRow kGps[] = {
    {6, kUint8, FIELD(GpsSetting), "GPS : "},
};

// At 19200 the concentration lands in ARn; the parser moves it by the method byte.
const RecordRow kRecordSlow[] = {
    {0, kItemTime32, FIELD(time), "Date & Time = ", Shown::DateTimeMinutes},
    {4, kUint32, FIELD(ARn), "ARn = "},
    {8, kInt8, FIELD(T), "T = "},
    {9, kUint8, FIELD(H), "H = "},
    {10, kUint32, FIELD(N[0]), "N1 = "},
    {14, kUint32, FIELD(N[1]), "N2 = "},
    {18, kUint32, FIELD(N[2]), "N3 = "},
    {22, kUint32, FIELD(N[3]), "N4 = "},
    {26, kUint8, FIELD(HV), "HV = "},
    {27, kUint8, FIELD(Alg), "Alg = "},
};

const RecordRow kRecordFast[] = {
    {0, kItemTime32, FIELD(time), "Date & Time = ", Shown::DateTime},
    {4, kInt8, FIELD(T), "T = "},
    {5, kUint8, FIELD(H), "H = "},
    {6, kUint32, FIELD(ARn), "ARn = "},
    {10, kUint32, FIELD(ACRn), "ACRn = "},
    {14, kUint32, FIELD(N[0]), "N1 = "},
    {18, kUint32, FIELD(N[1]), "N2 = "},
    {22, kUint32, FIELD(N[2]), "N3 = "},
    {26, kUint32, FIELD(N[3]), "N4 = "},
    {30, kUint8, FIELD(HV), "HV = "},
};

const SpectrumRow kSpectrumSlowSingle[] = {
    {0, kItemTime32, FIELD(spectrum.time), "Date & Time = ", Shown::DateTimeMinutes},
    {4, kUint16, FIELD(seconds), "Time of meas. = ", Shown::Number, " (s)"},
    {6, Bytes(96), FIELD(spectrum.channels), "Spectrum : ", Shown::Channels},
};

const SpectrumRow kSpectrumFastSingle[] = {
    {0, kItemTime32, FIELD(spectrum.time), "Date & Time = ", Shown::DateTimeMinutes},
    {4, kUint16, FIELD(seconds), "Time of meas. = ", Shown::Number, " (s)"},
    {6, Bytes(96), FIELD(spectrum.channels)},
};

const SpectrumRow kSpectrumLiveBlock[] = {
    {0, kItemTime32, FIELD(spectrum.time), "Date & Time = ", Shown::DateTime},
    {4, kUint16, FIELD(seconds), "Time of meas. = "},
    {6, Bytes(96), FIELD(spectrum.channels)},
};

const SpectrumRow kSpectrumStoredBlock[] = {
    {0, kItemTime32, FIELD(spectrum.time), "Date & Time = ", Shown::DateTime},
    {4, kUint16, FIELD(seconds)},
    {6, Bytes(96), FIELD(spectrum.channels)},
};

#undef FIELD

}  // namespace

Layout<ApplicationState> CodeLayout(bool highSpeed)
{
    return highSpeed ? Layout<ApplicationState>(kCodeFast) : Layout<ApplicationState>(kCodeSlow);
}

Layout<ApplicationState> SerialLayout() { return kSerial; }
Layout<ApplicationState> ClockLayout() { return kClock; }
Layout<ApplicationState> ServiceBlockLayout() { return kServiceBlock; }
Layout<ApplicationState> UserBlockLayout() { return kUserBlock; }
Layout<ApplicationState> GpsLayout() { return kGps; }

Layout<ApplicationState> LiveDataLayout(bool highSpeed)
{
    return highSpeed ? Layout<ApplicationState>(kLiveFast) : Layout<ApplicationState>(kLiveSlow);
}

Layout<ProbeRecord> RecordLayout(bool highSpeed)
{
    return highSpeed ? Layout<ProbeRecord>(kRecordFast) : Layout<ProbeRecord>(kRecordSlow);
}

Layout<SpectrumReading> SpectrumLayout(SpectrumForm form)
{
    switch (form) {
    case SpectrumForm::SlowSingle:
        return kSpectrumSlowSingle;
    case SpectrumForm::FastSingle:
        return kSpectrumFastSingle;
    case SpectrumForm::LiveBlock:
        return kSpectrumLiveBlock;
    case SpectrumForm::StoredBlock:
        break;
    }
    return kSpectrumStoredBlock;
}

}  // namespace kestrel
