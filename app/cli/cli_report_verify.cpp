// report verify FILE: whether a PDF is a report this archive issued, as it
// was issued.
#include "archive/archive.h"
#include "archive/archive_time.h"
#include "archive/issued_reports.h"
#include "cli_context.h"

#include <QFile>

namespace kestrel::cli {

namespace {

QString Subjects(const archive::IssuedReport& r)
{
    // A part is left out when its list is empty; with both lists empty, the result is an empty
    // string.
    QStringList parts;
    if (!r.measurements.isEmpty()) {
        QStringList ids;
        for (qint64 id : r.measurements)
            ids.append(QString::number(id));
        parts.append(QStringLiteral("measurements %1").arg(ids.join(QStringLiteral(", "))));
    }
    if (!r.serials.isEmpty())
        parts.append(QStringLiteral("probes %1").arg(r.serials.join(QStringLiteral(", "))));
    return parts.join(QStringLiteral("; "));
}

QString Described(const archive::IssuedReport& r)
{
    return QStringLiteral("report %1 issued %2 (%3)")
        .arg(r.identifier, archive::IsoWithOffset(r.issued), Subjects(r));
}

}  // namespace

int RunReportVerify(CliContext& ctx, const QStringList& positional)
{
    const QString path = positional.value(2);
    // positional holds report and verify before the path, so a fourth word is a usage error.
    if (path.isEmpty() || positional.size() > 3)
        return Fail(QStringLiteral("usage: report verify FILE.pdf")), kUsage;
    QFile file(path);
    // A file that cannot be read is a wrong request and exits with kUsage after the message.
    if (!file.open(QIODevice::ReadOnly))
        return Fail(QStringLiteral("cannot read %1: %2").arg(path, file.errorString())), kUsage;
    // The whole file is read before the archive is opened; its bytes are what Check compares and
    // what Sha256Hex hashes.
    const QByteArray bytes = file.readAll();
    archive::Archive archive;
    if (!OpenArchive(ctx, archive, false))
        return kFailed;
    archive::IssuedReports reports(archive);
    archive::IssuedReport found;
    // nullopt means the check itself failed; found is read only for Unchanged and Altered.
    const std::optional<archive::ReportCheck> check = reports.Check(bytes, &found);
    if (!check)
        return Fail(reports.LastFailure().Text());
    switch (*check) {
    case archive::ReportCheck::Unchanged:
        // Only Unchanged exits with kOk; the altered message shows the issued and the current
        // SHA-256 side by side.
        PrintLine(QStringLiteral("%1: unchanged: %2; SHA-256 %3").arg(path, Described(found), found.sha256));
        return kOk;
    case archive::ReportCheck::Altered:
        return Fail(QStringLiteral("%1: ALTERED: it names %2, but its content is not the file issued "
                                   "(SHA-256 %3 issued, %4 now)")
                        .arg(path, Described(found), found.sha256, archive::Sha256Hex(bytes)));
    // Unknown leaves the switch and reaches the failure below, as any other value would.
    case archive::ReportCheck::Unknown:
        break;
    }
    return Fail(QStringLiteral("%1: UNKNOWN: no report this archive issued has this content (SHA-256 %2)")
                    .arg(path, archive::Sha256Hex(bytes)));
}

}  // namespace kestrel::cli
