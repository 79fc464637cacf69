#include "archive/archive_formats.h"

#include "archive/archive_time.h"

#include <charconv>
#include <cmath>

namespace kestrel::archive {
namespace {

constexpr size_t kBlockBytes = 1 << 16;

const char* const kRecordColumnsBq[] = {"time", "rn_a_bq_m3", "rn_ac_bq_m3", "temperature_c", "humidity_pct",
                                        "n1", "n2", "n3", "n4", "hv", "method", "flags", "probe_seconds"};
const char* const kRecordColumnsPci[] = {"time", "rn_a_pci_l", "rn_ac_pci_l", "temperature_c", "humidity_pct",
                                         "n1", "n2", "n3", "n4", "hv", "method", "flags", "probe_seconds"};

const std::pair<int, const char*> kFlagWords[] = {
    {kTimeInvalid, "time-invalid"},
    {kConflict, "conflict"},
    {kRnAOutOfRange, "rn-a-out-of-range"},
    {kRnACOutOfRange, "rn-ac-out-of-range"},
    {kTemperatureOutOfRange, "temperature-out-of-range"},
    {kHumidityOutOfRange, "humidity-out-of-range"},
};

// A record that carries one method names it; one with both names none.
const char* MethodOf(const ArchivedRecord& r)
{
    if (r.rnA && r.rnAC)
        return "";
    return r.rnAC ? "AC" : "A";
}

}  // namespace

std::string FlagWords(int flags)
{
    std::string words;
    for (const auto& [flag, word] : kFlagWords) {
        if (!(flags & flag))
            continue;
        if (!words.empty())
            words += ' ';
        words += word;
    }
    return words;
}

int FlagsOfWords(const QString& words, bool* ok)
{
    int flags = 0;
    *ok = true;
    for (const QString& word : words.split(u' ', Qt::SkipEmptyParts)) {
        bool known = false;
        for (const auto& [flag, name] : kFlagWords) {
            if (word == QLatin1String(name)) {
                flags |= flag;
                known = true;
            }
        }
        *ok = *ok && known;
    }
    return flags;
}

QStringList RecordColumnNames(RadonUnit unit)
{
    QStringList names;
    for (const char* name : unit == RadonUnit::PciPerL ? kRecordColumnsPci : kRecordColumnsBq)
        names << QString::fromLatin1(name);
    return names;
}

QStringList SpectrumColumnNames()
{
    QStringList names{QStringLiteral("time"), QStringLiteral("measuring_time_s")};
    for (int i = 1; i <= 96; ++i)
        names << QStringLiteral("ch%1").arg(i);
    return names << QStringLiteral("flags") << QStringLiteral("probe_seconds");
}

ArchiveWriter::ArchiveWriter(QIODevice& out, FileFormat format) : out_(out), format_(format)
{
    buffer_.reserve(kBlockBytes + 4096);
}

ArchiveWriter::~ArchiveWriter() = default;

void ArchiveWriter::Header(const QStringList& names)
{
    if (!IsCsv())
        return;
    buffer_ += names.join(u',').toStdString();
    buffer_ += "\r\n";
}

void ArchiveWriter::Name(const char* name, bool first)
{
    if (IsCsv()) {
        if (!first)
            Append(',');
        return;
    }
    Append(first ? "{\"" : ",\"");
    Append(name);
    Append("\":");
}

void ArchiveWriter::Time(const QDateTime& time)
{
    if (!time.isValid()) {
        Append(IsCsv() ? "" : "null");
        return;
    }
    char text[32];
    const int length = WriteIsoWithOffset(time, text);
    if (!IsCsv())
        Append('"');
    Append(text, size_t(length));
    if (!IsCsv())
        Append('"');
}

void ArchiveWriter::Integer(qint64 value)
{
    char text[24];
    const auto result = std::to_chars(text, text + sizeof text, value);
    Append(text, size_t(result.ptr - text));
}

void ArchiveWriter::Text(const std::string& text)
{
    // Our own words only (flags, methods): nothing to escape.
    if (!IsCsv())
        Append('"');
    Append(text.data(), text.size());
    if (!IsCsv())
        Append('"');
}

void ArchiveWriter::Real(const std::optional<double>& value, bool pci)
{
    if (value)
        Real(*value, pci);
    else
        Append(IsCsv() ? "" : "null");
}

// Radon values are the probe's 32-bit floats: in Bq/m3 the shortest text
// that gives the same float back; in pCi/L three decimals.
void ArchiveWriter::Real(double value, bool pci)
{
    if (!std::isfinite(value)) {
        Append(IsCsv() ? "" : "null");
        return;
    }
    char text[48];
    const auto result = pci ? std::to_chars(text, text + sizeof text, value / kBqPerPci, std::chars_format::fixed, 3)
                            : std::to_chars(text, text + sizeof text, float(value));
    Append(text, size_t(result.ptr - text));
}

void ArchiveWriter::EndRow()
{
    Append(IsCsv() ? "\r\n" : "}\n");
    FlushIfFull();
}

void ArchiveWriter::FlushIfFull()
{
    if (buffer_.size() < kBlockBytes)
        return;
    if (ok_ && out_.write(buffer_.data(), qint64(buffer_.size())) != qint64(buffer_.size()))
        ok_ = false;
    buffer_.clear();
}

bool ArchiveWriter::Finish()
{
    if (ok_ && !buffer_.empty() && out_.write(buffer_.data(), qint64(buffer_.size())) != qint64(buffer_.size()))
        ok_ = false;
    buffer_.clear();
    return ok_;
}

RecordWriter::RecordWriter(QIODevice& out, FileFormat format, RadonUnit unit)
    : ArchiveWriter(out, format), unit_(unit)
{
    Header(RecordColumnNames(unit));
}

void RecordWriter::Write(const ArchivedRecord& r)
{
    const char* const* names = unit_ == RadonUnit::PciPerL ? kRecordColumnsPci : kRecordColumnsBq;
    const bool pci = unit_ == RadonUnit::PciPerL;
    Name(names[0], true);
    Time(r.time);
    Name(names[1], false);
    Real(r.rnA, pci);
    Name(names[2], false);
    Real(r.rnAC, pci);
    Name(names[3], false);
    Integer(r.temperature);
    Name(names[4], false);
    Integer(r.humidity);
    for (int i = 0; i < 4; ++i) {
        Name(names[5 + i], false);
        Integer(r.pulses[size_t(i)]);
    }
    Name(names[9], false);
    Integer(r.hv);
    Name(names[10], false);
    Text(MethodOf(r));
    Name(names[11], false);
    Text(FlagWords(r.flags));
    Name(names[12], false);
    Integer(r.probeSeconds);
    EndRow();
}

SpectrumWriter::SpectrumWriter(QIODevice& out, FileFormat format) : ArchiveWriter(out, format)
{
    Header(SpectrumColumnNames());
}

void SpectrumWriter::Write(const ArchivedSpectrum& s)
{
    Name("time", true);
    Time(s.time);
    Name("measuring_time_s", false);
    Integer(s.measuringTime);
    if (IsCsv()) {
        for (const uint8_t count : s.channels) {
            Append(',');
            Integer(count);
        }
    } else {
        Append(",\"channels\":[");
        for (size_t i = 0; i < s.channels.size(); ++i) {
            if (i > 0)
                Append(',');
            Integer(s.channels[i]);
        }
        Append(']');
    }
    Name("flags", false);
    Text(FlagWords(s.flags));
    Name("probe_seconds", false);
    Integer(s.probeSeconds);
    EndRow();
}

}  // namespace kestrel::archive
