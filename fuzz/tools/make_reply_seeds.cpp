// Writes seed inputs for fuzz_reply from the simulated probe's own replies:
// for every model class at both speeds and every command code, the program's
// request goes through the simulator's request reader and command handler,
// and the protected reply (plus a few of the simulator's faults) becomes a
// seed with the header fuzz_reply reads. Its output, cut down with the
// fuzzer's -merge=1 to the seeds that add coverage, is the seed-* part of
// fuzz/corpus/fuzz_reply.
//
//   kestrel_fuzz_reply_seeds OUTPUT_FOLDER

#include "command_handler.h"
#include "faults.h"
#include "probe_model.h"
#include "request_reader.h"

#include "protocol/command_table.h"
#include "protocol/framing.h"
#include "protocol/reply_intake.h"
#include "shell/application_state.h"
#include "shell/quiet_frontend.h"
#include "shell/text_helpers.h"

#include <QDir>
#include <QFile>

#include <array>
#include <cstdio>

using namespace kestrel;
using namespace kestrel::sim;

namespace {

struct ModelClass {
    const char* name;
    const char* deviceCode;
    const char* firmware;
};

// In the order of the model classes of fuzz_reply (bits 1-3 of byte 1).
constexpr std::array<ModelClass, 8> kClasses{{
    {"kavor", "KAVOR", "B03"},
    {"kavor9t", "KAVOR9T", "B13"},
    {"torven11", "TORVEN", "B11"},
    {"torven12", "TORVEN", "B12"},
    {"zimov", "Zimov", "B05"},
    {"meltika", "MELTIKA", "B07"},
    {"pelix", "PELIX_W", "B08"},
    {"other", "RX-20", "A02"},
}};

// Bits 4-5 of byte 1 pick the record, spectrum or block number: 0 or 1 here.
constexpr int kItemNumberShift = 4;
constexpr uint8_t kFramed = 0x40;            // byte 1: the rest is a frame to protect
constexpr uint8_t kEnglishGrayed = 0x06;     // byte 2: HV box grayed, English

struct Session {
    SimOptions options;
    ProbeModel model;
    CommandHandler handler;
    RequestReader reader;
    ApplicationState state;

    Session(const ModelClass& c, int baudRate, int itemNumber)
        : options(MakeOptions(c, baudRate)),
          model(options),
          handler(model),
          reader(baudRate, model.rules().twoByteT)
    {
        state.BaudRate = baudRate;
        state.RecordNumber = state.SpectrumNumber = state.BlockNumber = float(itemNumber);
        state.ProgramSection = QByteArray(130, '\x5A');
        state.RealTimeText = FormatProbeTime(7.5e8);
    }

    static SimOptions MakeOptions(const ModelClass& c, int baudRate)
    {
        SimOptions options;
        options.preset = {QString::fromLatin1(c.name), QString::fromLatin1(c.deviceCode),
                          QString::fromLatin1(c.firmware), QStringLiteral("SN00012345"), baudRate};
        options.records = 40;
        options.spectra = 12;
        return options;
    }

    // The probe's reply frame to the program's request, or nothing when it keeps quiet.
    QByteArray exchange(const QString& code)
    {
        const PreparedCommand command = PrepareCommand(code, state);
        state.ExpectedReplyLength = command.expectedReplyLength;
        if (!command.failure.isEmpty())
            return {};
        const QByteArray wire = ProtectFrame(BuildFrame(command.body, command.twoByteLength), state.BaudRate);
        for (const Request& request : reader.feed(wire)) {
            if (handler.accepts(request))
                return handler.execute(request);
        }
        return {};
    }

    // The program identifies the probe as it always does, with the reply to C.
    bool identify()
    {
        const QByteArray frame = exchange(QStringLiteral("C"));
        QuietFrontend frontend;
        return TakeReply(QStringLiteral("C"), ProtectReply(frame, state.BaudRate, false), false, state, frontend)
            == ReplyOutcome::Accepted;
    }
};

QByteArray Header(int codeIndex, bool highSpeed, int classIndex, int itemNumber)
{
    QByteArray header;
    header.append(char(codeIndex));
    header.append(char((highSpeed ? 1 : 0) | (classIndex << 1) | (itemNumber << kItemNumberShift)));
    header.append(char(kEnglishGrayed));
    return header;
}

QString CodeName(const QString& code)
{
    // Distinct also on file systems that ignore case.
    return code[0].isLower() ? code.toUpper() + QStringLiteral("-write") : code;
}

bool WriteSeed(const QString& folder, const QString& name, const QByteArray& bytes)
{
    QFile file(QDir(folder).filePath(name));
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

const std::array<std::pair<const char*, FaultKind>, 5> kFaults{{
    {"stray", FaultKind::Stray},
    {"extra", FaultKind::Extra},
    {"partial", FaultKind::Partial},
    {"badcmd", FaultKind::BadCmd},
    {"badcheck", FaultKind::BadCheck},
}};

int WriteSeedsFor(const QString& folder, int classIndex, int baudRate, int itemNumber)
{
    const ModelClass& c = kClasses[size_t(classIndex)];
    const QStringList codes = CommandCodes();
    int written = 0;
    for (int i = 0; i < codes.size(); ++i) {
        const bool numbered = codes[i] == QLatin1String("Z") || codes[i] == QLatin1String("S");
        if (itemNumber != 1 && !numbered)
            continue;
        Session session(c, baudRate, itemNumber);
        if (!session.identify()) {
            std::fprintf(stderr, "%s at %d: not identified\n", c.name, baudRate);
            return -1;
        }
        if (codes[i] == QLatin1String("P"))
            session.exchange(QStringLiteral("B"));
        const QByteArray frame = session.exchange(codes[i]);
        if (frame.isEmpty())
            continue;
        QString stem = QStringLiteral("%1-%2-%3").arg(QLatin1String(c.name)).arg(baudRate).arg(CodeName(codes[i]));
        if (itemNumber != 1)
            stem += QStringLiteral("-number%1").arg(itemNumber);
        const QByteArray header = Header(i, baudRate == 115200, classIndex, itemNumber);
        written += WriteSeed(folder, stem, header + ProtectReply(frame, baudRate, false));
        // The same reply before its protection, which fuzz_reply then adds: its
        // mutations pass the check and reach the parser.
        QByteArray framedHeader = header;
        framedHeader[1] = char(framedHeader[1] | kFramed);
        written += WriteSeed(folder, stem + QStringLiteral("-framed"), framedHeader + frame);
        const bool withFaults = codes[i] == QLatin1String("C") || codes[i] == QLatin1String("D")
            || codes[i] == QLatin1String("Z");
        if (!withFaults || itemNumber != 1)
            continue;
        for (const auto& [name, kind] : kFaults) {
            QByteArray wire;
            for (const Piece& piece : PiecesFor(ProtectReply(frame, baudRate, kind == FaultKind::BadCheck), kind))
                wire += piece.bytes;
            written += WriteSeed(folder, stem + u'-' + QLatin1String(name), header + wire);
        }
    }
    return written;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    int total = 0;
    for (int classIndex = 0; classIndex < int(kClasses.size()); ++classIndex) {
        for (const int baudRate : {19200, 115200}) {
            for (const int itemNumber : {1, 0}) {
                const int written = WriteSeedsFor(folder, classIndex, baudRate, itemNumber);
                if (written < 0)
                    return 1;
                total += written;
            }
        }
    }
    std::printf("%d seeds written to %s\n", total, argv[1]);
    return 0;
}
