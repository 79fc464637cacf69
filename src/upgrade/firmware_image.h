#pragma once
// The program image built from an Intel HEX file, and its sections as the
// bootloader takes them.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace kestrel {

constexpr int kFirmwareImageSize = 33001;  // addresses 0 .. 33000
constexpr int kSectionSize = 128;
constexpr int kSectionCount = 224;         // 0x0000 .. 0x6F80: 28672 bytes are sent
constexpr int kLastSectionAddress = (kSectionCount - 1) * kSectionSize;

struct FirmwareFile {
    QByteArray image;     // kFirmwareImageSize bytes, 0xFF where the file says nothing
    QStringList lines;    // the file's lines as read
    QString problem;      // why the file was refused; empty when it can be sent
    int problemLine = 0;  // the refused line (from 1); 0 when the file as a whole is refused
    bool usable() const { return problem.isEmpty(); }
};

// Builds the image from the lines of a HEX file: data records are placed by
// their 16-bit address, every other record type is passed over. The whole
// file is refused, naming the first bad line, when a line is not a HEX
// record, a data record has more than 16 bytes, its data would fall outside
// the image or differ from the data an earlier line put at the same address
// (naming that line too); and, as a whole, when it holds no data for the
// sent part of the image (an image of 0xFF only would erase the probe) or
// does not end with an end-of-file record (a file cut short).
// The problem is worded in the interface language.
FirmwareFile FirmwareFromHexLines(const QStringList& lines, int16_t languageIndex = 1);
// The same from a file on disk, with LF, CR LF or CR line ends. A file that
// cannot be read, or goes on beyond kMaxFirmwareFileBytes, is refused.
FirmwareFile ReadFirmwareFile(const QString& path, int16_t languageIndex = 1);

// A full image takes about 100 kB of HEX text.
constexpr qint64 kMaxFirmwareFileBytes = 1024 * 1024;

// ProgramSection for address: high byte, low byte, then image[address .. address + 127].
QByteArray ProgramSectionAt(const QByteArray& image, int address);
// "Program section 0x0080 - 0x00FF"
QString SectionStatusText(int address);
// round(address * 100 / 28671): 0 for the first section, 100 for the last.
int SectionPercent(int address);

}  // namespace kestrel
