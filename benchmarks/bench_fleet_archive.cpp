// Years of a fleet: sixteen probes, each with a year of records at five
// minutes and the monitor's year of live readings thinned to one a minute
// (10,091,520 rows). The desktop program's archive tab draws each probe's
// year and its figures, a CSV export and a report run over one probe's year,
// and the program's memory is read at the end.
#include "archive/archive_formats.h"
#include "shell/application_state.h"
#include "archive/picture/archive_pictures.h"
#include "archive/ui/archive_page.h"
#include "widgets/user_dialogs.h"

#include "bench_rows.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QVariant>

#include <cmath>
#include <vector>

using namespace kestrel;
using namespace kestrel::bench;

namespace {

constexpr int kProbes = 16;
constexpr int kRecords = 365 * 24 * 12;   // a year at five minutes
constexpr int kReadings = 365 * 24 * 60;  // a year of readings, one a minute
constexpr double kYearStart = 820454400.0;  // 2026-01-01 00:00 probe time
constexpr qint64 kYearStartUtc = 1767222000;  // the same at UTC+01:00

archive::ProbeIdentity Probe(int p)
{
    return {QStringLiteral("FL%1").arg(p, 8, 10, QLatin1Char('0')), QStringLiteral("MELTIKA"), QStringLiteral("B07")};
}

bool AddRecords(archive::Archive& archive, int p)
{
    if (!archive.BeginDownload(Probe(p), QDateTime(QDate(2027, 1, 1), QTime(12, 0), Qt::OffsetFromUTC, 3600)))
        return false;
    bool ok = true;
    ProbeRecord r;
    for (int i = 0; i < kRecords && ok; ++i) {
        r.time = kYearStart + 300.0 * i;
        r.ARn = float(150 + 90 * std::sin(i * 2 * M_PI / 288) + (i * 7 + p) % 41);
        r.ACRn = r.ARn * 0.94f;
        r.T = int16_t(17 + (i / 144 + p) % 6);
        r.H = uint8_t(40 + i % 25);
        ok = archive.AddRecord(r);
    }
    ok = ok && archive.Commit();
    archive.EndDownload();
    return ok;
}

// The monitor's readings as thinning leaves them, in one transaction a probe.
bool AddReadings(archive::Archive& archive, int p)
{
    QSqlDatabase db = QSqlDatabase::database(archive.ConnectionName());
    QSqlQuery id(db);
    if (!id.exec(QStringLiteral("SELECT id FROM probes WHERE serial = '%1'").arg(Probe(p).serial)) || !id.next())
        return false;
    const qint64 probeId = id.value(0).toLongLong();
    id.finish();
    if (!db.transaction())
        return false;
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral("INSERT INTO readings (probe_id, utc_s, utc_offset_s, rn_a, rn_ac, t, h, battery_mv) "
                                  "VALUES (?, ?, 3600, ?, ?, ?, ?, 3900)"));
    for (int i = 0; i < kReadings; ++i) {
        const double rn = 150 + 90 * std::sin(i * 2 * M_PI / 1440) + (i * 13 + p) % 37;
        insert.bindValue(0, probeId);
        insert.bindValue(1, kYearStartUtc + 60 * qint64(i));
        insert.bindValue(2, rn);
        insert.bindValue(3, rn * 0.94);
        insert.bindValue(4, 17 + (i / 720 + p) % 6);
        insert.bindValue(5, 40 + i % 25);
        if (!insert.exec())
            return false;
    }
    return db.commit();
}

std::string ExportRate(archive::Archive& archive, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Failed();
    QElapsedTimer timer;
    timer.start();
    archive::RecordWriter writer(file, archive::FileFormat::Csv, archive::RadonUnit::BqPerM3);
    qint64 rows = 0;
    const bool read = archive.ForEachRecord(Probe(3).serial, {}, [&](const archive::ArchivedRecord& r) {
        writer.Write(r);
        ++rows;
        return true;
    });
    if (!read || !writer.Finish() || rows != kRecords)
        return Failed();
    return Format("%.0f rows/s", rows / (timer.nsecsElapsed() / 1e9));
}

std::string ReportTime(archive::Archive& archive, const QString& path)
{
    std::vector<double> ms;
    for (int run = 0; run < 3; ++run) {
        picture::ChartRequest request;
        request.serial = Probe(5).serial;
        QElapsedTimer timer;
        timer.start();
        QString error;
        if (picture::ArchiveReport(archive, request, picture::ReportRequest{}, path, &error) != picture::ReportOutcome::Written)
            return Failed();
        ms.push_back(timer.nsecsElapsed() / 1e6);
    }
    return Format("%.0f ms", Median(ms));
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ARCHIVE/archive.sqlite"));
    QElapsedTimer build;
    build.start();
    bool ok = true;
    {
        archive::Archive archive;
        ok = archive.Open(path);
        for (int p = 0; p < kProbes && ok; ++p)
            ok = AddRecords(archive, p) && AddReadings(archive, p);
        PrintRow(Format("fleet archive: %d probes, a year of records at 5 min and of readings at 1 min (%d rows), built",
                        kProbes, kProbes * (kRecords + kReadings)),
                 ok ? Format("%.0f s", build.elapsed() / 1000.0) : Failed());
        if (!ok)
            return 1;
        PrintRow(Format("fleet archive: CSV export of one probe's year (%d records)", kRecords),
                 ExportRate(archive, dir.filePath(QStringLiteral("export.csv"))), ">= 200000 rows/s");
        PrintRow(Format("fleet archive: report over one probe's year (%d records), PDF written", kRecords),
                 ReportTime(archive, dir.filePath(QStringLiteral("report.pdf"))), "< 2000 ms");
    }
    QtUserDialogs dialogs;
    ArchivePage page(path, dialogs, 1);
    page.resize(1400, 800);
    page.show();
    QApplication::processEvents();
    page.Reload();
    auto* probes = page.findChild<QTableWidget*>(QStringLiteral("ArchiveProbes"));
    std::vector<double> ms, figuresMs;
    for (int row = 0; probes && row < probes->rowCount(); ++row) {
        QElapsedTimer timer;
        timer.start();
        probes->selectRow(row);  // the probe's whole year: its chart drawn
        page.repaint();
        ms.push_back(timer.nsecsElapsed() / 1e6);
        timer.restart();
        QApplication::processEvents();  // then its figures
        page.repaint();
        figuresMs.push_back(timer.nsecsElapsed() / 1e6);
    }
    const bool shown = probes && probes->rowCount() == kProbes && !page.Chart().items.isEmpty();
    const double worst = ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end());
    PrintRow(Format("fleet archive tab: a probe's year (%d records) chosen to its chart on screen, median of %d", kRecords,
                    kProbes),
             shown ? Format("%.0f ms (slowest %.0f ms)", Median(ms), worst) : Failed(), "< 300 ms");
    PrintRow("fleet archive tab: then the report's figures of that year shown beside it",
             shown ? Format("%.0f ms", Median(figuresMs)) : Failed());
    PrintRow("fleet archive tab: memory of the program afterwards", Format("%.0f MB", ResidentKb() / 1024.0),
             "< 300 MB");
    return shown ? 0 : 1;
}
