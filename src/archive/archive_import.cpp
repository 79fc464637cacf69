#include "archive/archive_import.h"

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

QString NewConnectionName()
{
    static QAtomicInteger<quint64> counter = 0;
    return QStringLiteral("kestrel-archive-import-%1").arg(++counter);
}

double NumberOr(const QVariant& value, double fallback = 0)
{
    double number = fallback;
    ReadNumber(value, &number);
    return number;
}

bool ReadRecords(QSqlDatabase& db, const std::function<bool(const ProbeRecord&)>& onRecord, QString* error)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT Cas, ARn, ACRn, T, H, N1, N2, N3, N4, VN, Alg FROM S_zaznam ORDER BY ID_Z"))) {
        *error = q.lastError().text();
        return false;
    }
    while (q.next()) {
        ProbeRecord r;
        if (!ReadCas(q.value(0), &r.time))
            continue;
        r.ARn = float(NumberOr(q.value(1)));
        r.ACRn = float(NumberOr(q.value(2)));
        r.T = int16_t(NumberOr(q.value(3)));
        r.H = uint8_t(NumberOr(q.value(4)));
        for (int i = 0; i < 4; ++i)
            r.N[size_t(i)] = int32_t(std::llround(NumberOr(q.value(5 + i))));
        r.HV = uint8_t(NumberOr(q.value(9)));
        r.Alg = uint8_t(NumberOr(q.value(10)));
        if (!onRecord(r))
            return false;
    }
    return true;
}

bool ReadSpectra(QSqlDatabase& db, const std::function<bool(const ProbeSpectrum&)>& onSpectrum, QString* error)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT Cas, T, Spe FROM S_spektrum ORDER BY ID_Z"))) {
        *error = q.lastError().text();
        return false;
    }
    while (q.next()) {
        ProbeSpectrum s;
        if (!ReadCas(q.value(0), &s.time))
            continue;
        s.measuringTime = int32_t(NumberOr(q.value(1)));
        const QByteArray counts = q.value(2).toByteArray();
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
                     const std::function<bool(const ProbeSpectrum&)>& onSpectrum, QString* error)
{
    if (!QFileInfo(path).isFile()) {
        *error = QStringLiteral("%1: file not found").arg(path);
        return false;
    }
    const QString name = NewConnectionName();
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db.open())
            *error = QStringLiteral("%1: %2").arg(path, db.lastError().text());
        else
            ok = ReadRecords(db, onRecord, error) && ReadSpectra(db, onSpectrum, error);
        if (!ok && db.isOpen() && !error->isEmpty())
            *error = QStringLiteral("%1: %2").arg(path, *error);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

}  // namespace kestrel::archive
