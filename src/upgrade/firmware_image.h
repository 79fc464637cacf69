#pragma once
// The program image built from an Intel HEX file, and its sections as the
// bootloader takes them.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kestrel {

constexpr int kFirmwareImageSize = 33001;  // addresses 0 .. 33000
constexpr int kSectionSize = 128;
constexpr int kSectionCount = 224;         // 0x0000 .. 0x6F80: 28672 bytes are sent
constexpr int kLastSectionAddress = (kSectionCount - 1) * kSectionSize;

struct FirmwareFile {
    QByteArray image;     // kFirmwareImageSize bytes, 0xFF where the file says nothing
    QStringList lines;    // the file's lines as read
    QString problem;      // why the file was refused; empty when it can be sent
    bool usable() const { return problem.isEmpty(); }
};

// Builds the image from the lines of a HEX file: data records are placed by
// their 16-bit address, every other record type is passed over. The whole
// file is refused, naming the first bad line, when a line is not a HEX
// record, a data record has more than 16 bytes or its data would fall
// outside the image.
FirmwareFile FirmwareFromHexLines(const QStringList& lines);
// The same from a file on disk; a file that cannot be read is refused.
FirmwareFile ReadFirmwareFile(const QString& path);

// ProgramSection for address: high byte, low byte, then image[address .. address + 127].
QByteArray ProgramSectionAt(const QByteArray& image, int address);
// "Program section 0x0080 - 0x00FF"
QString SectionStatusText(int address);
// round(address * 100 / 28671): 0 for the first section, 100 for the last.
int SectionPercent(int address);

}  // namespace kestrel
