#pragma once
// The program's shared state. Names follow the program's own vocabulary so
// that a procedure reads the same here as in the protocol documentation the
// probe firmware team works from. One instance per program, one per test.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>
#include <array>
#include <cstdint>

namespace kestrel {

// One measurement record as stored by the probe.
struct ProbeRecord {
    double time = 0;          // seconds since 2000-01-01 00:00:00
    float ARn = 0;            // Bq/m3, method A
    float ACRn = 0;           // Bq/m3, method AC
    int16_t T = 0;            // degrees C
    uint8_t H = 0;            // % rel. humidity
    std::array<int32_t, 4> N{};  // pulse counts N1..N4
    uint8_t HV = 0;
    uint8_t Alg = 0;          // 0 = A, 1 = AC
    // The time field held a value no probe clock can give (erased flash
    // reads as all ones, a record cut short): `time` keeps the raw seconds.
    bool timeInvalid = false;
    bool operator==(const ProbeRecord&) const = default;
};

// One stored alpha spectrum.
struct ProbeSpectrum {
    double time = 0;              // seconds since 2000-01-01 00:00:00
    int32_t measuringTime = 0;    // folded into a signed 16-bit column: v > 32767 -> v - 65535
    std::array<uint8_t, 96> channels{};
    bool timeInvalid = false;  // as for ProbeRecord
    bool operator==(const ProbeSpectrum&) const = default;
};

// Tri-state of the high-voltage tick box of the service parameters window.
enum class HvSwitchState { Unchecked, Checked, Grayed };

constexpr int kReplyBytesSize = 1024;  // positions 1.. ; the largest reply is 516 bytes

struct ApplicationState {
    // --- shell ---
    int16_t LanguageIndex = 0;   // 0 Czech, 1 English, 2 German, 3 Italian
    int16_t AccessLevel = 0;
    bool LoggedIn = false;
    bool LinkBusy = false;
    uint8_t CurrentTab = 0;
    float BatteryEmptyMv = 3200;
    float BatteryFullMv = 4100;
    int32_t ColorAC = 16776960;
    int32_t ColorA = 16711680;
    int32_t ColorT = 255;
    int32_t ColorH = 65280;
    int32_t ColorBG = 16777215;
    bool ShowSeriesAC = true;
    bool ShowSeriesA = true;
    bool ShowSeriesT = true;
    bool ShowSeriesH = true;
    int16_t LinkLossCount = 0;
    int16_t BatteryPercent = 0;

    // --- command transaction ---
    int16_t CommandOk = 0;
    QByteArray ReplyText;
    QVector<int32_t> ReplyBytes = QVector<int32_t>(kReplyBytesSize + 1, 0);
    int32_t ExpectedReplyLength = 0;
    float ReplyTimeoutMs = 900;
    int16_t ReplyFault = 0;
    QByteArray TxFrame;
    QByteArray RxBuffer;
    QByteArray RxChunk;
    int16_t ComPort = 0;
    int16_t OpenComPort = 0;
    QString CommErrorText;
    int32_t BaudRate = 19200;

    // --- port detection ---
    QVector<uint8_t> ComPortList;
    int16_t ComPortCount = 0;
    int16_t ProbeFound = 0;

    // --- identity and live values ---
    QString DeviceCode;
    QString FirmwareVersion;
    bool HasHvSwitch = false;
    bool CanUpgrade = false;
    QByteArray ProbeSerial;
    QByteArray NewProbeSerial;
    int32_t RnMeasureTime = 0;
    float RnConcentration = 0;
    float RnConcentrationAC = 0;
    float RnLongConcentration = 0;
    float RnLongConcentrationAC = 0;
    int16_t Temperature = 0;
    int16_t Humidity = 0;
    std::array<int32_t, 4> PulseCounts{};
    uint8_t HvState = 0;
    int32_t RecordMeasureTime = 0;
    float RecordCount = 0;
    int32_t SpectrumMeasureTime = 0;
    float SpectrumCount = 0;
    float TotalPulses = 0;
    uint8_t UsbPower = 0;
    int16_t BatteryVoltage = 0;
    uint8_t ProbeErrorFlags = 0;
    bool ProbeErrorFlagsValid = false;  // the byte only exists at 115200
    double ProbeTime = 0;
    // Text of the settings tab's real-time field; t sends it.
    QString RealTimeText;

    // --- records and spectra ---
    float RecordNumber = 0;
    float SpectrumNumber = 0;
    float BlockNumber = 0;
    ProbeRecord LastRecord;
    std::array<ProbeRecord, 16> RecordBlock{};
    ProbeSpectrum LastSpectrum;
    std::array<ProbeSpectrum, 5> SpectrumBlock{};
    int32_t SpectrumDuration = 0;
    int16_t SdCardReadable = 1;

    // --- parameter blocks ---
    uint8_t Threshold1 = 0;
    uint8_t Threshold2 = 0;
    uint8_t Threshold3 = 0;
    int32_t CalFactorA = 0;
    int32_t CalFactorAC = 0;
    int32_t AlarmLimit = 0;
    int32_t Amplifier = 0;   // wider than its byte so the range rule can see bad values
    int32_t Offset = 0;
    int32_t RecordPeriod = 0;
    int32_t SpectrumPeriod = 0;
    int32_t Algorithm = 0;
    int32_t GpsSetting = 0;
    HvSwitchState HvSwitch = HvSwitchState::Grayed;

    // --- probe data store ---
    // Only entry 1 is used: the probe the live cycle connected to last.
    QVector<QString> ProbeList = QVector<QString>(2);
    int16_t SelectedProbe = 0;
    QString ProbeDatabasePath;
    QString PreviousDatabasePath;

    // --- download ---
    int32_t RecordDialogState = 0;  // 55: the running loop stops after the current item

    // --- history and spectra views ---
    double HistoryFrom = 0;
    double HistoryTo = 0;
    QString HistoryFromText = QStringLiteral("0");  // Text2(0)
    QString HistoryToText = QStringLiteral("0");    // Text2(1)
    QVector<std::array<double, 2>> HistoryPoints;   // row j: ARn, ACRn
    double ValueAxisMax = 0;
    QStringList SpectrumTexts;

    // --- bootloader ---
    QByteArray ProgramSection;  // 2 address bytes + 128 program bytes
};

}  // namespace kestrel
