#pragma once
// The register of issued reports: every report written from the archive is
// kept with its identifier, when it was issued, what it is of and the
// SHA-256 of the file as written, so that a PDF handed back later can be
// told to be one this archive issued, unchanged, or not.

#include "archive/archive.h"
#include "shell/failure.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

namespace kestrel::archive {

struct IssuedReport {
    QString identifier;
    QDateTime issued;  // with the offset it was issued in
    QVector<qint64> measurements;
    QStringList serials;
    QString sha256;  // lowercase hex; empty while the file is being written
};

// Lowercase hex of the SHA-256 of `bytes`.
QString Sha256Hex(const QByteArray& bytes);

enum class ReportCheck { Unchanged, Altered, Unknown };

class IssuedReports {
public:
    explicit IssuedReports(Archive& archive);

    // Enters the report under `report.identifier` or, when a report already
    // has that identifier (two of one subject in one second), under the
    // first free one of identifier-2, -3, …; returns the identifier entered.
    std::optional<QString> Reserve(const IssuedReport& report);
    bool SetHash(const QString& identifier, const QString& sha256);
    // A reservation whose file could not be written.
    bool Drop(const QString& identifier);

    std::optional<IssuedReport> FindByHash(const QString& sha256);
    std::optional<IssuedReport> FindByIdentifier(const QString& identifier);
    // The file's bytes against the register: `found` is the report the
    // bytes are (Unchanged) or claim to be (Altered). nullopt with
    // LastFailure() when the archive cannot be read.
    std::optional<ReportCheck> Check(const QByteArray& file, IssuedReport* found);

    const Failure& LastFailure() const { return error_; }

private:
    std::optional<IssuedReport> FindWhere(const char* column, const QString& value);
    bool Fail(const QString& text);
    Archive& archive_;
    Failure error_;
};

// The report identifiers a file names (the PDF's metadata carries its own).
QStringList IdentifiersIn(const QByteArray& file);

}  // namespace kestrel::archive
