// The desktop program's archive tab over years of data: an archive of twenty
// probes' years (1,051,200 records), each probe chosen in turn and its whole
// year drawn and summed up, and the memory the program holds afterwards.
#include "archive/ui/archive_page.h"
#include "widgets/user_dialogs.h"

#include "archive_fill.h"
#include "bench_rows.h"

#include <QApplication>
#include <QFile>
#include <QTableWidget>
#include <QTemporaryDir>

#include <vector>

using namespace kestrel;
using namespace kestrel::bench;

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ARCHIVE/archive.sqlite"));
    int failures = 0;
    {
        Archive archive;
        if (!archive.Open(path)) {
            std::fprintf(stderr, "bench_archive_tab: %s\n", qPrintable(archive.LastFailure().Text()));
            return 1;
        }
        BuildArchive(archive, &failures);
    }
    QtUserDialogs dialogs;
    ArchivePage page(path, dialogs, 1);
    page.resize(1400, 800);
    page.show();
    QApplication::processEvents();
    page.Reload();
    auto* probes = page.findChild<QTableWidget*>(QStringLiteral("ArchiveProbes"));
    std::vector<double> ms, paintMs, summaryMs;
    for (int row = 0; row < probes->rowCount(); ++row) {
        QElapsedTimer timer;
        timer.start();
        probes->selectRow(row);  // the whole year of the probe: its chart drawn
        const qint64 chosen = timer.nsecsElapsed();
        page.repaint();
        ms.push_back(timer.nsecsElapsed() / 1e6);
        paintMs.push_back((timer.nsecsElapsed() - chosen) / 1e6);
        timer.restart();
        QApplication::processEvents();  // then its figures
        page.repaint();
        summaryMs.push_back(timer.nsecsElapsed() / 1e6);
    }
    const double worst = ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end());
    const bool ok = failures == 0 && probes->rowCount() == kProbes && !page.Chart().items.isEmpty();
    PrintRow("archive tab: a probe's year (52,560 of 1,051,200 records) chosen to its chart on screen, median of 20",
             ok ? Format("%.0f ms (slowest %.0f ms)", Median(ms), worst) : Failed(), "< 300 ms");
    PrintRow("  of which: painting the tab", Format("%.0f ms", Median(paintMs)));
    PrintRow("archive tab: then the report's figures of that year shown beside it", Format("%.0f ms", Median(summaryMs)));
    PrintRow("archive tab: memory of the program afterwards", Format("%.0f MB", ResidentKb() / 1024.0), "< 300 MB");
    return ok ? 0 : 1;
}
