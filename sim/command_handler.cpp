/*
 * Answers a decoded request as the simulated probe would. accepts checks the code against the
 * bootloader state and the body size against the model's rules. execute relies on that check,
 * because it reads fields at fixed body offsets. Reads are answered from the model, writes of the
 * service and user blocks copy body fields into it, and every other command changes the probe and
 * only confirms.
 */
#include "command_handler.h"

#include "reply_builder.h"
#include "wire_bytes.h"

#include <array>

namespace kestrel::sim {

namespace {

// On probes with an SD card, one Z request returns a block of 16 records and one S request returns
// a block of 5 spectra.
constexpr int kRecordsPerBlock = 16;
constexpr int kSpectraPerBlock = 5;
constexpr int kSectionBody = 131;  // "P", two address bytes, 128 program bytes

struct BodySize {
    const char* code;
    int size;
};

// Request bodies whose size does not depend on the model.
constexpr std::array<BodySize, 16> kBodySizes{{
    {"C", 1}, {"V", 1}, {"D", 1}, {"T", 1}, {"W", 1}, {"U", 1}, {"B", 1}, {"R", 1},
    {"v", 11}, {"t", 5}, {"NT", 2}, {"NV", 2}, {"NI", 2}, {"NS", 2}, {"NZ", 2}, {"P", kSectionBody},
}};

// A code missing from the table gives 0, which accepts treats as unknown and refuses.
int FixedBodySize(const QString& code)
{
    for (const BodySize& entry : kBodySizes) {
        if (code == QLatin1String(entry.code))
            return entry.size;
    }
    return 0;
}

// SD-card probes send a four-byte number (a 5-byte body), while others send a two-byte one; either
// way it starts after the code byte.
uint32_t RequestNumber(const Request& request)
{
    return request.body.size() == 5 ? U32At(request.body, 1) : U16At(request.body, 1);
}

}  // namespace

// For Z and S the body is the code byte plus a two- or four-byte number, so 3 or 5 bytes.
int CommandHandler::expectedBodySize(const QString& code) const
{
    const ModelRules& rules = model_.rules();
    if (code == QLatin1String("Z") || code == QLatin1String("S"))
        return rules.sdCard ? 5 : 3;
    if (code == QLatin1String("w"))
        return 12;
    if (code == QLatin1String("u"))
        return rules.gpsByte ? 8 : 7;
    return FixedBodySize(code);
}

bool CommandHandler::accepts(const Request& request) const
{
    const QString code = request.code();
    const bool bootloaderCode = code == QLatin1String("B") || code == QLatin1String("P") || code == QLatin1String("R");
    // In the bootloader only B, P and R are taken; outside it everything but P is, so a section
    // write before B is refused.
    if (model_.inBootloader() ? !bootloaderCode : code == QLatin1String("P"))
        return false;
    const qsizetype size = request.body.size();
    const int expected = expectedBodySize(code);
    // w carries the HV letter only on probes with the switch, and only when the program chose a state.
    const bool hvLetter = code == QLatin1String("w") && model_.rules().hvSwitch && size == 13;
    // For example, w passes with 12 or 13 bytes on a probe with the HV switch, and only with 12
    // without it.
    return expected > 0 && (size == expected || hvLetter);
}

bool CommandHandler::isSdBlockRead(const Request& request) const
{
    const QString code = request.code();
    return model_.rules().sdCard && (code == QLatin1String("Z") || code == QLatin1String("S"))
        && request.body.size() == 5 && RequestNumber(request) >= 1;
}

QByteArray CommandHandler::frame(const QString& code, const QByteArray& body, bool spectrumBlockZero) const
{
    return ReplyFrame(code, body, model_.rules(), spectrumBlockZero);
}

QByteArray CommandHandler::execute(const Request& request)
{
    const QString code = request.code();
    const int baudRate = model_.rules().baudRate;
    // Dispatch is on the first body byte, so every N command falls through to runStateCommand.
    switch (request.body.at(0)) {
    case 'C': return frame(code, IdentityBody(model_.deviceCode(), model_.firmware()));
    case 'V': return frame(code, SerialBody(model_.serial()));
    case 'D': return frame(code, LiveBody(model_.live(), baudRate));
    case 'T': return frame(code, ClockBody(model_.clockNow()));
    case 'Z': return readRecords(request);
    case 'S': return readSpectra(request);
    case 'W': return frame(code, ServiceBody(model_.service(), model_.alarmLimit(), model_.rules().hvSwitch));
    case 'U': return frame(code, UserBody(model_.user(), model_.alarmLimit(), model_.rules().gpsByte));
    case 'w': return writeService(request);
    case 'u': return writeUser(request);
    default: return runStateCommand(request);
    }
}

QByteArray CommandHandler::readRecords(const Request& request) const
{
    const int number = static_cast<int>(RequestNumber(request));
    if (!model_.rules().sdCard)
        return frame(QStringLiteral("Z"), RecordBody(model_.record(number), model_.rules().baudRate));
    QList<std::optional<Record>> records;
    // Block n covers records (n-1)*16+1 to n*16, so block 2 is records 17 to 32; number 0 yields
    // 16 empty slots.
    const int first = (number - 1) * kRecordsPerBlock + 1;
    for (int slot = 0; slot < kRecordsPerBlock; ++slot)
        records.append(number >= 1 ? model_.record(first + slot) : std::nullopt);
    return frame(QStringLiteral("Z"), RecordBlockBody(records));
}

QByteArray CommandHandler::readSpectra(const Request& request) const
{
    const int number = static_cast<int>(RequestNumber(request));
    // Without an SD card, 0 or one past the stored count names the live spectrum: with 12 stored,
    // 13 does.
    const bool liveNumber = number == 0 || number == model_.spectrumCount() + 1;
    if (!model_.rules().sdCard) {
        const std::optional<Spectrum> spectrum = liveNumber ? model_.liveSpectrum() : model_.spectrum(number);
        return frame(QStringLiteral("S"), SpectrumBody(spectrum));
    }
    if (number == 0)
        return frame(QStringLiteral("S"), SpectrumBody(model_.liveSpectrum()), true);
    QList<std::optional<Spectrum>> spectra;
    // Block 3, for example, is spectra 11 to 15.
    const int first = (number - 1) * kSpectraPerBlock + 1;
    for (int slot = 0; slot < kSpectraPerBlock; ++slot)
        spectra.append(model_.spectrum(first + slot));
    return frame(QStringLiteral("S"), SpectrumBlockBody(spectra));
}

QByteArray CommandHandler::writeService(const Request& request)
{
    const QByteArray& body = request.body;
    ServiceBlock& service = model_.service();
    // Offsets after the code byte: thresholds at 1 to 3, A at 4, AC at 6, alarm limit at 8,
    // amplifier at 10, offset at 11.
    for (int i = 0; i < 3; ++i)
        service.thresholds[i] = static_cast<uint8_t>(ByteAt(body, 1 + i));
    service.calFactorA = static_cast<uint16_t>(U16At(body, 4));
    service.calFactorAC = static_cast<uint16_t>(U16At(body, 6));
    model_.alarmLimit() = static_cast<uint16_t>(U16At(body, 8));
    service.amplifier = static_cast<uint8_t>(ByteAt(body, 10));
    service.offset = static_cast<uint8_t>(ByteAt(body, 11));
    // Any other 13th byte leaves the stored HV letter as it was.
    if (body.size() == 13 && (body[12] == 'Z' || body[12] == 'V'))
        service.hvLetter = body[12];
    return frame(QStringLiteral("w"), ConfirmationBody(QStringLiteral("w")));
}

QByteArray CommandHandler::writeUser(const Request& request)
{
    const QByteArray& body = request.body;
    UserBlock& user = model_.user();
    // The alarm limit is shared with the service block, so writing it here changes what W reports
    // as well.
    model_.alarmLimit() = static_cast<uint16_t>(U16At(body, 1));
    user.recordPeriod = static_cast<uint8_t>(ByteAt(body, 3));
    user.spectrumPeriod = static_cast<uint16_t>(U16At(body, 4));
    user.algorithm = static_cast<uint8_t>(ByteAt(body, 6));
    // Without a GPS byte the body is 7 bytes and the stored gps value is kept.
    if (model_.rules().gpsByte)
        user.gps = static_cast<uint8_t>(ByteAt(body, 7));
    return frame(QStringLiteral("u"), ConfirmationBody(QStringLiteral("u")));
}

// v, t, the N commands and the bootloader: they change the probe and only confirm.
QByteArray CommandHandler::runStateCommand(const Request& request)
{
    const QString code = request.code();
    const QByteArray& body = request.body;
    if (code == QLatin1String("v"))
        model_.setSerial(body.mid(1, 10));
    else if (code == QLatin1String("t"))
        model_.setClock(U32At(body, 1));
    else if (code == QLatin1String("NZ"))
        model_.deleteRecords();
    else if (code == QLatin1String("NS"))
        model_.deleteSpectra();
    else if (code == QLatin1String("NT")) {
        model_.deleteRecords();
        model_.deleteSpectra();
    } else if (code == QLatin1String("NV"))
        model_.initialiseAll();
    else if (code == QLatin1String("NI"))
        model_.restartMeasurement();
    else if (code == QLatin1String("B"))
        model_.enterBootloader();
    else if (code == QLatin1String("P"))
        model_.writeSection(U16At(body, 1), body.mid(3));
    else if (code == QLatin1String("R"))
        model_.leaveBootloader();
    // Each of these replies with a confirmation of its own code, whatever it changed.
    return frame(code, ConfirmationBody(code));
}

}  // namespace kestrel::sim
