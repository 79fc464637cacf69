#include "upgrade/firmware_image.h"

#include "shell/string_table.h"
#include "upgrade/hex_record.h"

#include <QFile>
#include <cmath>

namespace kestrel {

namespace {

constexpr int kSentBytes = kSectionCount * kSectionSize;

QString FourHexDigits(int value)
{
    return QString::number(value, 16).toUpper().rightJustified(4, u'0').right(4);
}

QString OutsideImageProblem(const HexRecord& record, int16_t language)
{
    const qint64 last = qint64(record.address) + record.byteCount - 1;
    if (record.type != kHexDataRecord || record.byteCount == 0 || last < kFirmwareImageSize)
        return {};
    return LocalText(109, language).arg(FourHexDigits(int(record.address)), QString::number(last, 16).toUpper());
}

// The line (from 1) that last placed each image byte; 0 where none did.
using PlacingLines = QList<int>;

// A record that gives an address another byte than an earlier line gave it
// makes the image depend on the order of the lines: which one the build
// meant cannot be told, so the file is refused naming both lines. An
// identical repeat, as files joined end to end may carry, is harmless.
QString ConflictProblem(const QByteArray& image, const PlacingLines& placedBy, const HexRecord& record,
                        int16_t language)
{
    if (record.type != kHexDataRecord)
        return {};
    for (int k = 0; k < record.byteCount; ++k) {
        const int address = int(record.address) + k;
        if (placedBy[address] != 0 && image[address] != char(record.data[k]))
            return LocalText(112, language).arg(FourHexDigits(address)).arg(placedBy[address]);
    }
    return {};
}

void PlaceRecord(QByteArray& image, PlacingLines& placedBy, const HexRecord& record, int lineNumber)
{
    if (record.type != kHexDataRecord)
        return;
    for (int k = 0; k < record.byteCount; ++k) {
        image[int(record.address) + k] = char(record.data[k]);
        placedBy[int(record.address) + k] = lineNumber;
    }
}

bool CarriesSentData(const HexRecord& record)
{
    return record.type == kHexDataRecord && record.byteCount > 0 && record.address < uint32_t(kSentBytes);
}

FirmwareFile Refused(const QString& problem)
{
    FirmwareFile file;
    file.image = QByteArray(kFirmwareImageSize, char(0xFF));
    file.problem = problem;
    return file;
}

QStringList SplitLines(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    QStringList lines = text.split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

}  // namespace

FirmwareFile FirmwareFromHexLines(const QStringList& lines, int16_t language)
{
    FirmwareFile file;
    file.image = QByteArray(kFirmwareImageSize, char(0xFF));
    file.lines = lines;
    PlacingLines placedBy(kFirmwareImageSize, 0);
    bool endSeen = false;
    bool sentData = false;
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        const HexRecord record = ParseHexRecord(line);
        QString problem = HexLineProblem(line, language);
        if (problem.isEmpty())
            problem = OutsideImageProblem(record, language);
        if (problem.isEmpty())
            problem = ConflictProblem(file.image, placedBy, record, language);
        if (!problem.isEmpty()) {
            file.problem = LocalText(103, language).arg(i + 1).arg(problem);
            file.problemLine = i + 1;
            return file;
        }
        if (line.isEmpty())
            continue;
        PlaceRecord(file.image, placedBy, record, i + 1);
        sentData = sentData || CarriesSentData(record);
        // Only the last record decides: files joined end to end still read
        // as a whole, one cut short does not end with its end record.
        endSeen = record.type == kHexEndOfFileRecord;
    }
    if (!sentData)
        file.problem = LocalText(110, language);
    else if (!endSeen)
        file.problem = LocalText(111, language);
    return file;
}

// Read up to the limit and no further: a device or a growing file may report
// any size, or none.
FirmwareFile ReadFirmwareFile(const QString& path, int16_t language)
{
    QFile input(path);
    if (!input.open(QIODevice::ReadOnly))
        return Refused(LocalText(101, language).arg(path, input.errorString()));
    const QByteArray bytes = input.read(kMaxFirmwareFileBytes + 1);
    if (input.error() != QFileDevice::NoError)
        return Refused(LocalText(101, language).arg(path, input.errorString()));
    if (bytes.size() > kMaxFirmwareFileBytes)
        return Refused(LocalText(102, language).arg(path).arg(kMaxFirmwareFileBytes));
    return FirmwareFromHexLines(SplitLines(QString::fromLatin1(bytes)), language);
}

QByteArray ProgramSectionAt(const QByteArray& image, int address)
{
    QByteArray section;
    section.append(char(address / 256));
    section.append(char(address % 256));
    section.append(image.mid(address, kSectionSize));
    return section;
}

QString SectionStatusText(int address)
{
    return QStringLiteral("Program section 0x") + FourHexDigits(address) + QStringLiteral(" - 0x")
        + FourHexDigits(address + kSectionSize - 1);
}

int SectionPercent(int address)
{
    return int(std::nearbyint(address * 100.0 / (kSentBytes - 1)));
}

}  // namespace kestrel
