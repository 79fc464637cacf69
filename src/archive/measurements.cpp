#include "archive/measurements.h"

#include "archive/archive_time.h"
#include "archive/text_safety.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include <limits>

namespace kestrel::archive {

namespace {

const struct {
    Purpose purpose;
    const char* key;
} kPurposes[] = {
    {Purpose::Unspecified, ""},
    {Purpose::Screening, "screening"},
    {Purpose::LongTerm, "long-term"},
    {Purpose::PostMitigation, "post-mitigation"},
    {Purpose::Workplace, "workplace"},
};

// The text columns in the order of Measurement's fields; the statements
// below are built from this one list.
const char* const kTextColumns[] = {"site",     "building", "floor",   "room",       "position",   "client",
                                    "operator", "company",  "licence", "conditions", "deviations", "notes",
                                    "recommendation", "mitigation"};

QStringList TextValues(const Measurement& m)
{
    return {m.site,    m.building,     m.floor,    m.room,       m.position, m.client,        m.by.name,
            m.by.company, m.by.licence, m.conditions, m.deviations, m.notes, m.recommendation, m.mitigation};
}

void SetTextValues(Measurement& m, const QStringList& v)
{
    QString* fields[] = {&m.site,    &m.building,   &m.floor,      &m.room,  &m.position,
                         &m.client,  &m.by.name,    &m.by.company, &m.by.licence,
                         &m.conditions, &m.deviations, &m.notes,   &m.recommendation, &m.mitigation};
    for (qsizetype i = 0; i < v.size(); ++i)
        *fields[i] = v[i];
}

QString Columns()
{
    QStringList names{QStringLiteral("serial"),         QStringLiteral("from_utc_s"),   QStringLiteral("from_offset_s"),
                      QStringLiteral("to_utc_s"),       QStringLiteral("to_offset_s"),  QStringLiteral("purpose"),
                      QStringLiteral("closed_since_utc_s"), QStringLiteral("closed_since_offset_s"),
                      QStringLiteral("discard_hours"),  QStringLiteral("created_utc_s"), QStringLiteral("created_offset_s")};
    for (const char* c : kTextColumns)
        names.append(QString::fromLatin1(c));
    return names.join(u',');
}

constexpr int kFixedColumns = 11;

// An empty text is '' in the file, never NULL.
QString NotNull(const QString& text)
{
    return text.isNull() ? QString::fromLatin1("") : text;
}

QVariant Seconds(const QDateTime& t)
{
    return t.isValid() ? QVariant(t.toSecsSinceEpoch()) : QVariant(QMetaType::fromType<qint64>());
}

QVariant Offset(const QDateTime& t)
{
    return t.isValid() ? QVariant(t.offsetFromUtc()) : QVariant(QMetaType::fromType<int>());
}

QDateTime TimeOf(const QVariant& seconds, const QVariant& offset)
{
    if (seconds.isNull())
        return {};
    return QDateTime::fromSecsSinceEpoch(seconds.toLongLong(), Qt::OffsetFromUTC, offset.toInt());
}

void BindMeasurement(QSqlQuery& q, const Measurement& m)
{
    q.addBindValue(m.serial);
    q.addBindValue(Seconds(m.from));
    q.addBindValue(Offset(m.from));
    q.addBindValue(Seconds(m.to));
    q.addBindValue(Offset(m.to));
    q.addBindValue(PurposeKey(m.purpose));
    q.addBindValue(Seconds(m.closedSince));
    q.addBindValue(Offset(m.closedSince));
    q.addBindValue(m.discardHours);
    const QDateTime created = m.created.isValid() ? m.created : QDateTime::currentDateTime();
    q.addBindValue(Seconds(created));
    q.addBindValue(Offset(created));
    for (const QString& v : TextValues(m))
        q.addBindValue(NotNull(v));
}

Measurement MeasurementOfRow(const QSqlQuery& q)
{
    Measurement m;
    m.id = q.value(0).toLongLong();
    m.serial = q.value(1).toString();
    m.from = TimeOf(q.value(2), q.value(3));
    m.to = TimeOf(q.value(4), q.value(5));
    m.purpose = PurposeOfKey(q.value(6).toString()).value_or(Purpose::Unspecified);
    m.closedSince = TimeOf(q.value(7), q.value(8));
    m.discardHours = q.value(9).toInt();
    m.created = TimeOf(q.value(10), q.value(11));
    QStringList texts;
    for (int i = 0; i < int(std::size(kTextColumns)); ++i)
        texts.append(q.value(1 + kFixedColumns + i).toString());
    SetTextValues(m, texts);
    return m;
}

QString Describe(const QSqlQuery& q)
{
    const QString own = q.lastError().databaseText().trimmed();
    return own.isEmpty() ? q.lastError().text().trimmed() : own;
}

QString DateText(const QDate& d)
{
    return d.isValid() ? d.toString(Qt::ISODate) : QString();
}

}  // namespace

QString PurposeKey(Purpose purpose)
{
    for (const auto& p : kPurposes) {
        if (p.purpose == purpose)
            return QString::fromLatin1(p.key);
    }
    return {};
}

std::optional<Purpose> PurposeOfKey(const QString& key)
{
    for (const auto& p : kPurposes) {
        if (key == QLatin1String(p.key))
            return p.purpose;
    }
    return std::nullopt;
}

namespace {

// Conditions, deviations, notes, the recommendation and the mitigation
// system observed are written in lines; every other text is one line.
bool IsMultiLine(const char* column)
{
    for (const char* multiLine : {"conditions", "deviations", "notes", "recommendation", "mitigation"})
        if (qstrcmp(column, multiLine) == 0)
            return true;
    return false;
}

QString UnsafeFieldProblem(const Measurement& m)
{
    const QStringList values = TextValues(m);
    for (int i = 0; i < values.size(); ++i) {
        const bool multiLine = IsMultiLine(kTextColumns[i]);
        const QString problem = UnsafeTextProblem(QString::fromLatin1(kTextColumns[i]), values[i], multiLine);
        if (!problem.isEmpty())
            return problem;
    }
    return {};
}

}  // namespace

QString MeasurementProblem(const Measurement& m)
{
    if (m.serial.isEmpty())
        return QStringLiteral("a measurement needs the probe's serial number");
    if (const QString unsafe = UnsafeFieldProblem(m); !unsafe.isEmpty())
        return unsafe;
    if (!m.from.isValid() || !m.to.isValid())
        return QStringLiteral("a measurement needs its start and end");
    if (m.to <= m.from)
        return QStringLiteral("the measurement's end must be after its start");
    if (m.discardHours < 0 || m.discardHours > kMaximumDiscardHours)
        return QStringLiteral("the hours discarded after placement must be 0 to %1").arg(kMaximumDiscardHours);
    return {};
}

QString CalibrationProblem(const Calibration& c)
{
    if (c.serial.isEmpty())
        return QStringLiteral("a calibration needs the probe's serial number");
    if (!c.date.isValid())
        return QStringLiteral("a calibration needs its date");
    for (const auto& [field, text] : {std::pair{"laboratory", &c.laboratory}, std::pair{"certificate", &c.certificate}})
        if (const QString unsafe = UnsafeTextProblem(QString::fromLatin1(field), *text, false); !unsafe.isEmpty())
            return unsafe;
    if (c.uncertaintyPercent && !(*c.uncertaintyPercent >= 0 && *c.uncertaintyPercent < 100))
        return QStringLiteral("the calibration's uncertainty is a percentage from 0 to 100");
    if (c.due.isValid() && c.due < c.date)
        return QStringLiteral("the next calibration cannot be due before this one");
    return {};
}

QString NameMeasurements(const QVector<Measurement>& measurements)
{
    QStringList names;
    for (const Measurement& m : measurements) {
        QStringList where;
        for (const QString& part : {m.site, m.building, m.floor, m.room})
            if (!part.trimmed().isEmpty())
                where.append(part.trimmed());
        where.append(QStringLiteral("%1 – %2").arg(IsoWithOffset(m.from), IsoWithOffset(m.to)));
        names.append(QStringLiteral("%1 (%2)").arg(m.id).arg(where.join(QStringLiteral(", "))));
    }
    return names.join(QStringLiteral("; "));
}

MeasurementBook::MeasurementBook(Archive& archive) : archive_(archive) {}

bool MeasurementBook::Fail(const QString& text)
{
    error_ = Failure::Of(FailureSource::Archive, text);
    return false;
}

std::optional<qint64> MeasurementBook::Add(const Measurement& m)
{
    error_ = {};
    if (const QString problem = MeasurementProblem(m); !problem.isEmpty()) {
        Fail(problem);
        return std::nullopt;
    }
    if (!ProbeKnown(m.serial))
        return std::nullopt;
    QSqlQuery q(QSqlDatabase::database(archive_.ConnectionName()));
    const QString marks = QStringLiteral("?,").repeated(kFixedColumns + int(std::size(kTextColumns)));
    q.prepare(QStringLiteral("INSERT INTO measurements (%1) VALUES (%2)").arg(Columns(), marks.chopped(1)));
    BindMeasurement(q, m);
    if (!q.exec()) {
        Fail(Describe(q));
        return std::nullopt;
    }
    return q.lastInsertId().toLongLong();
}

bool MeasurementBook::ProbeKnown(const QString& serial)
{
    if (archive_.HasProbe(serial))
        return true;
    return Fail(archive_.LastFailure().Text().isEmpty() ? QStringLiteral("the archive holds no probe %1").arg(serial)
                                                        : archive_.LastFailure().Text());
}

bool MeasurementBook::Update(const Measurement& m)
{
    error_ = {};
    if (const QString problem = MeasurementProblem(m); !problem.isEmpty())
        return Fail(problem);
    if (!ProbeKnown(m.serial))
        return false;
    QStringList assignments;
    for (const QString& column : Columns().split(u','))
        assignments.append(column + QStringLiteral(" = ?"));
    QSqlQuery q(QSqlDatabase::database(archive_.ConnectionName()));
    q.prepare(QStringLiteral("UPDATE measurements SET %1 WHERE id = ?").arg(assignments.join(u',')));
    BindMeasurement(q, m);
    q.addBindValue(m.id);
    if (!q.exec())
        return Fail(Describe(q));
    return q.numRowsAffected() == 1 || Fail(QStringLiteral("the archive holds no measurement %1").arg(m.id));
}

bool MeasurementBook::Remove(qint64 id)
{
    error_ = {};
    QSqlQuery q(QSqlDatabase::database(archive_.ConnectionName()));
    q.prepare(QStringLiteral("DELETE FROM measurements WHERE id = ?"));
    q.addBindValue(id);
    if (!q.exec())
        return Fail(Describe(q));
    return q.numRowsAffected() == 1 || Fail(QStringLiteral("the archive holds no measurement %1").arg(id));
}

std::optional<Measurement> MeasurementBook::Find(qint64 id, bool* missing)
{
    error_ = {};
    if (missing)
        *missing = false;
    QSqlQuery q(QSqlDatabase::database(archive_.ConnectionName()));
    q.prepare(QStringLiteral("SELECT id,%1 FROM measurements WHERE id = ?").arg(Columns()));
    q.addBindValue(id);
    if (!q.exec()) {
        Fail(Describe(q));
        return std::nullopt;
    }
    if (!q.next()) {
        if (missing)
            *missing = true;
        Fail(QStringLiteral("the archive holds no measurement %1").arg(id));
        return std::nullopt;
    }
    return MeasurementOfRow(q);
}

bool MeasurementBook::List(const QString& serial, QVector<Measurement>* out)
{
    error_ = {};
    QSqlQuery q(QSqlDatabase::database(archive_.ConnectionName()));
    q.prepare(QStringLiteral("SELECT id,%1 FROM measurements WHERE ? = '' OR serial = ? "
                             "ORDER BY from_utc_s DESC, id DESC")
                  .arg(Columns()));
    q.addBindValue(NotNull(serial));
    q.addBindValue(NotNull(serial));
    if (!q.exec())
        return Fail(Describe(q));
    while (q.next())
        out->append(MeasurementOfRow(q));
    return true;
}

bool MeasurementBook::Overlapping(const QString& serial, const TimeRange& range, QVector<Measurement>* out)
{
    error_ = {};
    QSqlQuery q(QSqlDatabase::database(archive_.ConnectionName()));
    q.prepare(QStringLiteral("SELECT id,%1 FROM measurements WHERE serial = ? AND to_utc_s >= ? AND from_utc_s <= ? "
                             "ORDER BY from_utc_s, id")
                  .arg(Columns()));
    q.addBindValue(serial);
    q.addBindValue(range.from.isValid() ? range.from.toSecsSinceEpoch() : std::numeric_limits<qint64>::min());
    q.addBindValue(range.to.isValid() ? range.to.toSecsSinceEpoch() : std::numeric_limits<qint64>::max());
    if (!q.exec())
        return Fail(Describe(q));
    while (q.next())
        out->append(MeasurementOfRow(q));
    return true;
}

bool MeasurementBook::SetCalibration(const Calibration& c)
{
    error_ = {};
    if (const QString problem = CalibrationProblem(c); !problem.isEmpty())
        return Fail(problem);
    // A mistyped serial would keep the certificate where no report finds it.
    if (!ProbeKnown(c.serial))
        return false;
    QSqlQuery q(QSqlDatabase::database(archive_.ConnectionName()));
    q.prepare(QStringLiteral("INSERT INTO calibrations (serial, calibrated_on, laboratory, certificate, "
                             "uncertainty_pct, due_on, entered_utc_s) VALUES (?,?,?,?,?,?,?)"));
    q.addBindValue(c.serial);
    q.addBindValue(DateText(c.date));
    q.addBindValue(NotNull(c.laboratory));
    q.addBindValue(NotNull(c.certificate));
    q.addBindValue(c.uncertaintyPercent ? QVariant(*c.uncertaintyPercent) : QVariant(QMetaType::fromType<double>()));
    q.addBindValue(c.due.isValid() ? QVariant(DateText(c.due)) : QVariant(QMetaType::fromType<QString>()));
    q.addBindValue(QDateTime::currentSecsSinceEpoch());
    return q.exec() || Fail(Describe(q));
}

namespace {

const char* const kCalibrationColumns = "calibrated_on, laboratory, certificate, uncertainty_pct, due_on";

Calibration CalibrationOfRow(const QSqlQuery& q, const QString& serial)
{
    Calibration c;
    c.serial = serial;
    c.date = QDate::fromString(q.value(0).toString(), Qt::ISODate);
    c.laboratory = q.value(1).toString();
    c.certificate = q.value(2).toString();
    if (!q.value(3).isNull())
        c.uncertaintyPercent = q.value(3).toDouble();
    c.due = QDate::fromString(q.value(4).toString(), Qt::ISODate);
    return c;
}

}  // namespace

std::optional<Calibration> MeasurementBook::CalibrationOf(const QString& serial)
{
    error_ = {};
    QSqlQuery q(QSqlDatabase::database(archive_.ConnectionName()));
    q.prepare(QStringLiteral("SELECT %1 FROM calibrations WHERE serial = ? ORDER BY id DESC LIMIT 1")
                  .arg(QLatin1String(kCalibrationColumns)));
    q.addBindValue(serial);
    if (!q.exec()) {
        Fail(Describe(q));
        return std::nullopt;
    }
    if (!q.next())
        return std::nullopt;
    return CalibrationOfRow(q, serial);
}

bool MeasurementBook::CalibrationInForce(const QString& serial, const QDate& day, std::optional<Calibration>* inForce,
                                         std::optional<Calibration>* later)
{
    error_ = {};
    inForce->reset();
    if (later)
        later->reset();
    // Dates are stored as ISO text, which sorts as the dates do.
    const struct {
        std::optional<Calibration>* out;
        const char* condition;
        const char* order;
    } queries[] = {{inForce, "calibrated_on <= ?", "calibrated_on DESC, id DESC"},
                   {later, "calibrated_on > ?", "calibrated_on ASC, id DESC"}};
    for (const auto& query : queries) {
        if (!query.out || (query.out == later && inForce->has_value()))
            continue;
        QSqlQuery q(QSqlDatabase::database(archive_.ConnectionName()));
        q.prepare(QStringLiteral("SELECT %1 FROM calibrations WHERE serial = ? AND %2 ORDER BY %3 LIMIT 1")
                      .arg(QLatin1String(kCalibrationColumns), QLatin1String(query.condition), QLatin1String(query.order)));
        q.addBindValue(serial);
        q.addBindValue(DateText(day));
        if (!q.exec())
            return Fail(Describe(q));
        if (q.next())
            *query.out = CalibrationOfRow(q, serial);
    }
    return true;
}

}  // namespace kestrel::archive
