#include "archive/archive_import.h"

#include "archive/archive_schema.h"

#include "protocol/reply_fields.h"
#include "shell/application_state.h"
#include "store/probe_columns.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <cmath>

namespace kestrel::archive {
namespace {

double NumberOr(const QVariant& value, double fallback = 0)
{
    double number = fallback;
    ReadNumber(value, &number);
    return number;
}

constexpr int kReasonsKept = 5;

void Refuse(WorkingCopyRefusals* refused, qint64* count, const QString& table, const QVariant& id, const QString& why)
{
    ++*count;
    if (refused->reasons.size() < kReasonsKept)
        refused->reasons << QStringLiteral("%1 ID_Z %2: %3").arg(table, id.toString(), why);
}

// A whole number within [low, high]; a value that does not fit its field is
// refused, never wrapped into it.
bool Fits(const QVariant& value, double low, double high, double* number)
{
    *number = 0;
    if (value.isNull())
        return true;  // an empty cell reads as 0, as the file format has no absent value
    return ReadNumber(value, number) && *number >= low && *number <= high && std::floor(*number) == *number;
}

// The first column whose value does not fit; empty when all do.
QString ReadRecordValues(const QSqlQuery& q, ProbeRecord* r)
{
    double value = 0;
    if (!Fits(q.value(4), -32768, 32767, &value))
        return QStringLiteral("T %1 does not fit a 16-bit integer").arg(q.value(4).toString());
    r->T = int16_t(value);
    if (!Fits(q.value(5), 0, 255, &value))
        return QStringLiteral("H %1 does not fit a byte").arg(q.value(5).toString());
    r->H = uint8_t(value);
    for (int i = 0; i < 4; ++i) {
        if (!Fits(q.value(6 + i), -2147483648.0, 2147483647.0, &value))
            return QStringLiteral("N%1 %2 does not fit a 32-bit integer").arg(i + 1).arg(q.value(6 + i).toString());
        r->N[size_t(i)] = int32_t(value);
    }
    if (!Fits(q.value(10), 0, 255, &value))
        return QStringLiteral("VN %1 does not fit a byte").arg(q.value(10).toString());
    r->HV = uint8_t(value);
    if (!Fits(q.value(11), 0, 255, &value))
        return QStringLiteral("Alg %1 does not fit a byte").arg(q.value(11).toString());
    r->Alg = uint8_t(value);
    r->ARn = float(NumberOr(q.value(2)));
    r->ACRn = float(NumberOr(q.value(3)));
    return {};
}

bool ReadRecords(QSqlDatabase& db, const std::function<bool(const ProbeRecord&)>& onRecord, QString* error,
                 WorkingCopyRefusals* refused)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT ID_Z, Cas, ARn, ACRn, T, H, N1, N2, N3, N4, VN, Alg FROM S_zaznam "
                               "ORDER BY ID_Z"))) {
        *error = q.lastError().text();
        return false;
    }
    const QString table = QStringLiteral("S_zaznam");
    while (q.next()) {
        ProbeRecord r;
        if (!ReadCas(q.value(1), &r.time)) {
            Refuse(refused, &refused->records, table, q.value(0),
                   QStringLiteral("Cas %1 is not a date and time").arg(q.value(1).toString()));
            continue;
        }
        // A time no probe clock gives was written as read: it stays what it was.
        r.timeInvalid = !IsClockTime(r.time);
        const QString wrong = ReadRecordValues(q, &r);
        if (!wrong.isEmpty()) {
            Refuse(refused, &refused->records, table, q.value(0), wrong);
            continue;
        }
        if (!onRecord(r))
            return false;
    }
    return true;
}

bool ReadSpectra(QSqlDatabase& db, const std::function<bool(const ProbeSpectrum&)>& onSpectrum, QString* error,
                 WorkingCopyRefusals* refused)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT ID_Z, Cas, T, Spe FROM S_spektrum ORDER BY ID_Z"))) {
        *error = q.lastError().text();
        return false;
    }
    const QString table = QStringLiteral("S_spektrum");
    while (q.next()) {
        ProbeSpectrum s;
        double seconds = 0;
        const QByteArray counts = q.value(3).toByteArray();
        QString wrong;
        if (!ReadCas(q.value(1), &s.time))
            wrong = QStringLiteral("Cas %1 is not a date and time").arg(q.value(1).toString());
        else if (!Fits(q.value(2), -32768, 32767, &seconds))
            wrong = QStringLiteral("T %1 does not fit a 16-bit integer").arg(q.value(2).toString());
        else if (counts.size() != 96)
            wrong = QStringLiteral("Spe holds %1 bytes, not 96").arg(counts.size());
        if (!wrong.isEmpty()) {
            Refuse(refused, &refused->spectra, table, q.value(0), wrong);
            continue;
        }
        s.measuringTime = int32_t(seconds);
        s.timeInvalid = !IsClockTime(s.time);
        std::copy_n(counts.constData(), std::min<qsizetype>(counts.size(), 96),
                    reinterpret_cast<char*>(s.channels.data()));
        if (!onSpectrum(s))
            return false;
    }
    return true;
}

}  // namespace

QString SerialOfWorkingCopy(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    if (!name.startsWith(QLatin1String("SN_"), Qt::CaseInsensitive)
        || !name.endsWith(QLatin1String(".MDB"), Qt::CaseInsensitive) || name.size() <= 7)
        return {};
    return name.mid(3, name.size() - 7);
}

bool ReadWorkingCopy(const QString& path, const std::function<bool(const ProbeRecord&)>& onRecord,
                     const std::function<bool(const ProbeSpectrum&)>& onSpectrum, QString* error,
                     WorkingCopyRefusals* refused)
{
    WorkingCopyRefusals ignored;
    if (!refused)
        refused = &ignored;
    if (!QFileInfo(path).isFile()) {
        *error = QStringLiteral("%1: file not found").arg(path);
        return false;
    }
    std::optional<QSqlError> openError;
    const bool ok = ReadOnly(path, "import", [&](QSqlDatabase& db) {
        return ReadRecords(db, onRecord, error, refused) && ReadSpectra(db, onSpectrum, error, refused);
    }, &openError);
    if (openError)
        *error = QStringLiteral("%1: %2").arg(path, openError->text());
    else if (!ok && !error->isEmpty())
        *error = QStringLiteral("%1: %2").arg(path, *error);
    return ok;
}

}  // namespace kestrel::archive
