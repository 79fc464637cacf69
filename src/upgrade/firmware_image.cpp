#include "upgrade/firmware_image.h"

#include "upgrade/hex_record.h"

#include <QFile>
#include <cmath>

namespace kestrel {

namespace {

constexpr qint64 kMaxFileBytes = 4 * 1024 * 1024;  // a full image needs about 100 kB of text
constexpr int kSentBytes = kSectionCount * kSectionSize;

QString FourHexDigits(int value)
{
    return QString::number(value, 16).toUpper().rightJustified(4, u'0').right(4);
}

QString LineProblem(const QString& line, int lineNumber)
{
    QString problem = HexLineProblem(line);
    if (problem.isEmpty()) {
        const HexRecord record = ParseHexRecord(line.trimmed());
        const qint64 last = qint64(record.address) + record.byteCount - 1;
        if (record.type == kHexDataRecord && record.byteCount > 0 && last >= kFirmwareImageSize)
            problem = QStringLiteral("data at 0x%1..0x%2 fall outside the program image (0x0000..0x80E8)")
                          .arg(FourHexDigits(int(record.address)), QString::number(last, 16).toUpper());
    }
    if (problem.isEmpty())
        return {};
    return QStringLiteral("line %1: %2").arg(lineNumber).arg(problem);
}

void PlaceRecord(QByteArray& image, const HexRecord& record)
{
    if (record.type != kHexDataRecord)
        return;
    for (int k = 0; k < record.byteCount; ++k)
        image[int(record.address) + k] = char(record.data[k]);
}

}  // namespace

FirmwareFile FirmwareFromHexLines(const QStringList& lines)
{
    FirmwareFile file;
    file.image = QByteArray(kFirmwareImageSize, char(0xFF));
    file.lines = lines;
    for (int i = 0; i < lines.size(); ++i) {
        file.problem = LineProblem(lines[i], i + 1);
        if (!file.problem.isEmpty())
            return file;
        PlaceRecord(file.image, ParseHexRecord(lines[i].trimmed()));
    }
    return file;
}

FirmwareFile ReadFirmwareFile(const QString& path)
{
    QFile input(path);
    if (!input.open(QIODevice::ReadOnly | QIODevice::Text))
        return {QByteArray(kFirmwareImageSize, char(0xFF)), {}, QStringLiteral("cannot read %1: %2").arg(path, input.errorString())};
    if (input.size() > kMaxFileBytes)
        return {QByteArray(kFirmwareImageSize, char(0xFF)), {}, QStringLiteral("%1 is far too large for a firmware file").arg(path)};
    const QString text = QString::fromLatin1(input.readAll());
    QStringList lines = text.split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return FirmwareFromHexLines(lines);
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
