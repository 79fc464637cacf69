#include "archive/issued_reports.h"

#include <QCryptographicHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace kestrel::archive {

namespace {

// A report of one subject issued again within its second takes the next free suffix.
constexpr int kMostSuffixes = 1000;

QString Describe(const QSqlQuery& q)
{
    const QString own = q.lastError().databaseText().trimmed();
    return own.isEmpty() ? q.lastError().text().trimmed() : own;
}

bool IsTaken(const QSqlQuery& q)
{
    return Describe(q).contains(QLatin1String("UNIQUE"), Qt::CaseInsensitive);
}

// Comma-separated; '' (never NULL) when there are none.
QString ListText(const QStringList& texts)
{
    return texts.isEmpty() ? QString::fromLatin1("") : texts.join(u',');
}

QString IdList(const QVector<qint64>& ids)
{
    QStringList texts;
    for (qint64 id : ids)
        texts.append(QString::number(id));
    return ListText(texts);
}

QVector<qint64> IdsOf(const QString& text)
{
    QVector<qint64> ids;
    for (const QString& part : text.split(u',', Qt::SkipEmptyParts))
        ids.append(part.toLongLong());
    return ids;
}

// The bytes of a PDF literal string starting after its '(' at `at`, with
// its escapes undone; `at` ends after the closing ')'.
QByteArray LiteralString(const QByteArray& file, qsizetype at)
{
    QByteArray out;
    int depth = 1;
    for (qsizetype i = at; i < file.size(); ++i) {
        const char c = file[i];
        if (c == '\\' && i + 1 < file.size()) {
            const char next = file[++i];
            if (next >= '0' && next <= '7') {
                int value = 0, digits = 0;
                for (; digits < 3 && i < file.size() && file[i] >= '0' && file[i] <= '7'; ++digits, ++i)
                    value = value * 8 + (file[i] - '0');
                --i;
                out.append(char(value));
            } else {
                static const QByteArray from("nrtbf"), to("\n\r\t\b\f");
                const qsizetype k = from.indexOf(next);
                out.append(k >= 0 ? to[k] : next);
            }
            continue;
        }
        depth += c == '(' ? 1 : c == ')' ? -1 : 0;
        if (depth == 0)
            break;
        out.append(c);
    }
    return out;
}

QString PdfText(const QByteArray& bytes)
{
    if (!bytes.startsWith("\xFE\xFF"))
        return QString::fromLatin1(bytes);
    QString text;
    for (qsizetype i = 2; i + 1 < bytes.size(); i += 2)
        text.append(QChar(char16_t((uchar(bytes[i]) << 8) | uchar(bytes[i + 1]))));
    return text;
}

}  // namespace

QString Sha256Hex(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QStringList IdentifiersIn(const QByteArray& file)
{
    QStringList found;
    static const QByteArray key("/Title (");
    for (qsizetype at = file.indexOf(key); at >= 0; at = file.indexOf(key, at + 1)) {
        const QString title = PdfText(LiteralString(file, at + key.size()));
        const qsizetype start = title.lastIndexOf(QLatin1String("KG-"));
        if (start >= 0)
            found.append(title.mid(start).trimmed());
    }
    return found;
}

IssuedReports::IssuedReports(Archive& archive) : archive_(archive) {}

bool IssuedReports::Fail(const QString& text)
{
    error_ = Failure::Of(FailureSource::Archive, text);
    return false;
}

std::optional<QString> IssuedReports::Reserve(const IssuedReport& report)
{
    error_ = {};
    QSqlQuery q(QSqlDatabase::database(archive_.ConnectionName()));
    q.prepare(QStringLiteral("INSERT INTO issued_reports (report_id, issued_utc_s, issued_offset_s, measurements, "
                             "serials) VALUES (?,?,?,?,?)"));
    for (int n = 1; n <= kMostSuffixes; ++n) {
        const QString identifier = n == 1 ? report.identifier : QStringLiteral("%1-%2").arg(report.identifier).arg(n);
        q.bindValue(0, identifier);
        q.bindValue(1, report.issued.toSecsSinceEpoch());
        q.bindValue(2, report.issued.offsetFromUtc());
        q.bindValue(3, IdList(report.measurements));
        q.bindValue(4, ListText(report.serials));
        if (q.exec())
            return identifier;
        if (!IsTaken(q))
            break;
    }
    Fail(QStringLiteral("the report could not be entered in the archive: %1").arg(Describe(q)));
    return std::nullopt;
}

bool IssuedReports::SetHash(const QString& identifier, const QString& sha256)
{
    error_ = {};
    QSqlQuery q(QSqlDatabase::database(archive_.ConnectionName()));
    q.prepare(QStringLiteral("UPDATE issued_reports SET sha256 = ? WHERE report_id = ?"));
    q.addBindValue(sha256);
    q.addBindValue(identifier);
    return (q.exec() && q.numRowsAffected() == 1)
        || Fail(QStringLiteral("the report %1 could not be entered in the archive: %2").arg(identifier, Describe(q)));
}

bool IssuedReports::Drop(const QString& identifier)
{
    error_ = {};
    QSqlQuery q(QSqlDatabase::database(archive_.ConnectionName()));
    q.prepare(QStringLiteral("DELETE FROM issued_reports WHERE report_id = ? AND sha256 = ''"));
    q.addBindValue(identifier);
    return q.exec() || Fail(Describe(q));
}

std::optional<IssuedReport> IssuedReports::FindWhere(const char* column, const QString& value)
{
    error_ = {};
    QSqlQuery q(QSqlDatabase::database(archive_.ConnectionName()));
    q.prepare(QStringLiteral("SELECT report_id, issued_utc_s, issued_offset_s, measurements, serials, sha256 "
                             "FROM issued_reports WHERE %1 = ? AND sha256 <> '' ORDER BY id LIMIT 1")
                  .arg(QLatin1String(column)));
    q.addBindValue(value);
    if (!q.exec()) {
        Fail(Describe(q));
        return std::nullopt;
    }
    if (!q.next())
        return std::nullopt;
    IssuedReport r;
    r.identifier = q.value(0).toString();
    r.issued = QDateTime::fromSecsSinceEpoch(q.value(1).toLongLong(), Qt::OffsetFromUTC, q.value(2).toInt());
    r.measurements = IdsOf(q.value(3).toString());
    r.serials = q.value(4).toString().split(u',', Qt::SkipEmptyParts);
    r.sha256 = q.value(5).toString();
    return r;
}

std::optional<IssuedReport> IssuedReports::FindByHash(const QString& sha256)
{
    return FindWhere("sha256", sha256);
}

std::optional<IssuedReport> IssuedReports::FindByIdentifier(const QString& identifier)
{
    return FindWhere("report_id", identifier);
}

std::optional<ReportCheck> IssuedReports::Check(const QByteArray& file, IssuedReport* found)
{
    if (std::optional<IssuedReport> same = FindByHash(Sha256Hex(file))) {
        *found = *same;
        return ReportCheck::Unchanged;
    }
    if (!error_.Text().isEmpty())
        return std::nullopt;
    for (const QString& identifier : IdentifiersIn(file)) {
        if (std::optional<IssuedReport> claimed = FindByIdentifier(identifier)) {
            *found = *claimed;
            return ReportCheck::Altered;
        }
        if (!error_.Text().isEmpty())
            return std::nullopt;
    }
    return ReportCheck::Unknown;
}

}  // namespace kestrel::archive
