#include "archive/archive_file_import.h"

#include "archive/archive_formats.h"
#include "archive/archive_time.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>

#include <cmath>
#include <optional>

namespace kestrel::archive {
namespace {

constexpr int kReasonsKept = 5;

// One row as text cells by column name; JSON values are turned into the
// same texts (null into an empty cell).
using Row = QMap<QString, QString>;

// RFC 4180 fields of one line (our files never break a field across lines).
QStringList CsvFields(const QString& line)
{
    QStringList fields;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            if (c == u'"' && i + 1 < line.size() && line[i + 1] == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            fields << field;
            field.clear();
        } else {
            field += c;
        }
    }
    fields << field;
    return fields;
}

QString JsonCell(const QJsonValue& value)
{
    if (value.isNull() || value.isUndefined())
        return {};
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 17);
    return QStringLiteral("?");
}

Row JsonRow(const QJsonObject& object)
{
    Row row;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.key() == QLatin1String("channels")) {
            const QJsonArray channels = it.value().toArray();
            for (qsizetype i = 0; i < channels.size(); ++i)
                row.insert(QStringLiteral("ch%1").arg(i + 1), JsonCell(channels[i]));
            row.insert(QStringLiteral("channels"), QString::number(channels.size()));
        } else {
            row.insert(it.key(), JsonCell(it.value()));
        }
    }
    return row;
}

// A whole number in [low, high]; false when the text is none.
bool Whole(const QString& text, double low, double high, qint64* value)
{
    bool ok = false;
    const double number = text.toDouble(&ok);
    if (!ok || !std::isfinite(number) || number < low || number > high || std::floor(number) != number)
        return false;
    *value = qint64(number);
    return true;
}

class RowReader {
public:
    RowReader(const Row& row, bool pci) : row_(row), pci_(pci) {}
    QString problem;

    QString Cell(const QString& name)
    {
        if (!row_.contains(name) && problem.isEmpty())
            problem = QStringLiteral("no %1").arg(name);
        return row_.value(name);
    }
    qint64 Integer(const QString& name, double low, double high)
    {
        qint64 value = 0;
        const QString text = Cell(name);
        if (!Whole(text, low, high, &value) && problem.isEmpty())
            problem = QStringLiteral("%1 \"%2\" is not a whole number from %3 to %4").arg(name, text).arg(low, 0, 'f', 0)
                          .arg(high, 0, 'f', 0);
        return value;
    }
    std::optional<double> Radon(const QString& name)
    {
        const QString text = Cell(name);
        if (text.isEmpty())
            return std::nullopt;
        bool ok = false;
        const double value = text.toDouble(&ok);
        if ((!ok || !std::isfinite(value)) && problem.isEmpty())
            problem = QStringLiteral("%1 \"%2\" is no number").arg(name, text);
        return pci_ ? value * kBqPerPci : value;
    }
    QDateTime Time()
    {
        const QString text = Cell(QStringLiteral("time"));
        if (text.isEmpty())
            return {};
        // Qt keeps an offset of zero as UTC; a time without an offset would be the PC's.
        const std::optional<QDateTime> time = ParseTimeBound(text, false);
        const bool withOffset = time && (time->timeSpec() == Qt::OffsetFromUTC || time->timeSpec() == Qt::UTC);
        if (!withOffset && problem.isEmpty())
            problem = QStringLiteral("time \"%1\" is not an ISO 8601 time with its offset").arg(text);
        return withOffset ? *time : QDateTime();
    }
    int Flags()
    {
        bool ok = false;
        const int flags = FlagsOfWords(Cell(QStringLiteral("flags")), &ok);
        if (!ok && problem.isEmpty())
            problem = QStringLiteral("unknown flags \"%1\"").arg(row_.value(QStringLiteral("flags")));
        return flags;
    }

private:
    const Row& row_;
    bool pci_;
};

ArchivedRecord RecordOfRow(RowReader& in, bool pci)
{
    ArchivedRecord r;
    r.time = in.Time();
    r.probeSeconds = in.Integer(QStringLiteral("probe_seconds"), 0, 4294967295.0);
    r.rnA = in.Radon(pci ? QStringLiteral("rn_a_pci_l") : QStringLiteral("rn_a_bq_m3"));
    r.rnAC = in.Radon(pci ? QStringLiteral("rn_ac_pci_l") : QStringLiteral("rn_ac_bq_m3"));
    r.temperature = int(in.Integer(QStringLiteral("temperature_c"), -32768, 32767));
    r.humidity = int(in.Integer(QStringLiteral("humidity_pct"), 0, 255));
    for (int i = 0; i < 4; ++i)
        r.pulses[size_t(i)] = in.Integer(QStringLiteral("n%1").arg(i + 1), 0, 4294967295.0);
    r.hv = int(in.Integer(QStringLiteral("hv"), 0, 255));
    const QString method = in.Cell(QStringLiteral("method"));
    if (method != QLatin1String("A") && method != QLatin1String("AC") && !method.isEmpty() && in.problem.isEmpty())
        in.problem = QStringLiteral("method \"%1\" is neither A nor AC").arg(method);
    r.algorithm = method == QLatin1String("AC") ? 1 : 0;
    r.flags = in.Flags();
    if (!r.rnA && !r.rnAC && in.problem.isEmpty())
        in.problem = QStringLiteral("the record holds no radon value");
    return r;
}

ArchivedSpectrum SpectrumOfRow(RowReader& in)
{
    ArchivedSpectrum s;
    s.time = in.Time();
    s.probeSeconds = in.Integer(QStringLiteral("probe_seconds"), 0, 4294967295.0);
    s.measuringTime = int(in.Integer(QStringLiteral("measuring_time_s"), -32768, 65535));
    for (int i = 0; i < 96; ++i)
        s.channels[size_t(i)] = uint8_t(in.Integer(QStringLiteral("ch%1").arg(i + 1), 0, 255));
    s.flags = in.Flags();
    return s;
}

struct Rows {
    QList<std::pair<int, Row>> rows;  // line number, cells
    bool spectra = false;
    bool pci = false;
};

bool ReadCsv(const QStringList& lines, Rows* out, QString* error)
{
    const QStringList header = CsvFields(lines.value(0));
    out->spectra = header == SpectrumColumnNames();
    out->pci = header == RecordColumnNames(RadonUnit::PciPerL);
    if (!out->spectra && !out->pci && header != RecordColumnNames(RadonUnit::BqPerM3)) {
        *error = QStringLiteral("the header is not that of the archive's record or spectrum CSV");
        return false;
    }
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (lines[i].isEmpty())
            continue;
        const QStringList fields = CsvFields(lines[i]);
        Row row;
        for (qsizetype c = 0; c < std::min(fields.size(), header.size()); ++c)
            row.insert(header[c], fields[c]);
        if (fields.size() != header.size())
            row.insert(QStringLiteral("#fields"), QString::number(fields.size()));
        out->rows.append({int(i + 1), row});
    }
    return true;
}

bool ReadJsonLines(const QStringList& lines, Rows* out, QString*)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].trimmed().isEmpty())
            continue;
        QJsonParseError parse;
        const QJsonDocument doc = QJsonDocument::fromJson(lines[i].toUtf8(), &parse);
        Row row = doc.isObject() ? JsonRow(doc.object()) : Row{{QStringLiteral("#json"), parse.errorString()}};
        if (row.contains(QStringLiteral("measuring_time_s")))
            out->spectra = true;
        out->pci = out->pci || row.contains(QStringLiteral("rn_a_pci_l"));
        out->rows.append({int(i + 1), row});
    }
    return true;
}

}  // namespace

bool IsArchiveExportFile(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("csv") || suffix == QLatin1String("jsonl") || suffix == QLatin1String("json");
}

bool ImportArchiveFile(Archive& archive, const QString& path, const QString& serial, FileImportResult* result,
                       QString* error)
{
    QFile file(path);
    result->fileRefused = true;
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    const QStringList lines = QString::fromUtf8(file.readAll()).remove(u'\r').split(u'\n');
    Rows rows;
    const bool csv = QFileInfo(path).suffix().toLower() == QLatin1String("csv");
    if (!(csv ? ReadCsv(lines, &rows, error) : ReadJsonLines(lines, &rows, error))) {
        *error = QStringLiteral("%1: %2").arg(path, *error);
        return false;
    }
    *result = {};
    result->spectra = rows.spectra;
    if (!archive.BeginFileImport(serial)) {
        *error = archive.LastFailure().Text();
        return false;
    }
    for (const auto& [line, row] : rows.rows) {
        RowReader in(row, rows.pci);
        if (row.contains(QStringLiteral("#fields")))
            in.problem = QStringLiteral("%1 fields, the header has more or fewer").arg(row.value(QStringLiteral("#fields")));
        if (row.contains(QStringLiteral("#json")))
            in.problem = QStringLiteral("not a JSON object: %1").arg(row.value(QStringLiteral("#json")));
        bool added = true;
        if (rows.spectra) {
            const ArchivedSpectrum s = SpectrumOfRow(in);
            added = in.problem.isEmpty() && archive.AddArchivedSpectrum(s);
        } else {
            const ArchivedRecord r = RecordOfRow(in, rows.pci);
            added = in.problem.isEmpty() && archive.AddArchivedRecord(r);
        }
        if (!in.problem.isEmpty()) {
            archive.CountRefused(rows.spectra);
            if (result->refusals.size() < kReasonsKept)
                result->refusals << QStringLiteral("line %1: %2").arg(line).arg(in.problem);
        } else if (!added) {
            *error = archive.LastFailure().Text();
            archive.EndDownload();
            return false;
        }
    }
    const bool committed = archive.Commit();
    result->counts = rows.spectra ? archive.SpectrumCounts() : archive.RecordCounts();
    archive.EndDownload();
    if (!committed)
        *error = archive.LastFailure().Text();
    return committed;
}

}  // namespace kestrel::archive
