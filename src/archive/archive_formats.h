#pragma once
// The archive's open formats: CSV (RFC 4180: UTF-8, a header row, CRLF line
// ends, a dot as decimal separator) and JSON Lines with the same names.
// Times are ISO 8601 with their UTC offset. Writers stream: rows go out in
// blocks as they come, whatever the size of the range.

#include "archive/archive_types.h"

#include <QIODevice>

#include <optional>
#include <string>

namespace kestrel::archive {

enum class FileFormat { Csv, JsonLines };
enum class RadonUnit { BqPerM3, PciPerL };  // 1 pCi/L = 37 Bq/m3

constexpr double kBqPerPci = 37.0;

// The column names of the record formats, in order.
QStringList RecordColumnNames(RadonUnit unit);
QStringList SpectrumColumnNames();
// ItemFlag bits as the formats write them: words separated by blanks.
std::string FlagWords(int flags);
// The bits of such words; ok false when a word is unknown.
int FlagsOfWords(const QString& words, bool* ok);

class ArchiveWriter {
public:
    // Writes nothing until the first row or Finish; the header row of CSV
    // comes first.
    ArchiveWriter(QIODevice& out, FileFormat format);
    ~ArchiveWriter();

    // False once the device refused a write.
    bool Ok() const { return ok_; }
    // The rest of the buffer; false when something was not written.
    bool Finish();

protected:
    void Header(const QStringList& names);
    void Append(const char* text, size_t length) { buffer_.append(text, length); }
    void Append(const char* text) { buffer_.append(text); }
    void Append(char c) { buffer_.push_back(c); }
    void Name(const char* name, bool first);  // JSON: "name": (with the comma)
    void Time(const QDateTime& time);
    void Integer(qint64 value);
    void Real(double value, bool pci);
    void Real(const std::optional<double>& value, bool pci);  // absent: empty cell, JSON null
    void Text(const std::string& text);
    void EndRow();
    bool IsCsv() const { return format_ == FileFormat::Csv; }

private:
    void FlushIfFull();

    QIODevice& out_;
    FileFormat format_;
    std::string buffer_;
    bool ok_ = true;
    bool started_ = false;
};

class RecordWriter : public ArchiveWriter {
public:
    RecordWriter(QIODevice& out, FileFormat format, RadonUnit unit);
    void Write(const ArchivedRecord& record);

private:
    RadonUnit unit_;
};

class SpectrumWriter : public ArchiveWriter {
public:
    SpectrumWriter(QIODevice& out, FileFormat format);
    void Write(const ArchivedSpectrum& spectrum);
};

}  // namespace kestrel::archive
