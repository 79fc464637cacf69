#include "views/ui/history_picture.h"

#include "archive/picture/history_chart.h"
#include "archive/report_texts.h"
#include "shell/application_state.h"
#include "views/record_history_model.h"

namespace kestrel {

namespace {

constexpr int kTimeColumn = 1, kAColumn = 2, kACColumn = 3, kTemperatureColumn = 8, kHumidityColumn = 9;
constexpr qint64 kProbeEpoch = 946684800;  // 2000-01-01 00:00 as Unix seconds

// Probe times are the PC's wall clock when they were set.
QDateTime LocalTime(double probeSeconds)
{
    const QDateTime wall = QDateTime::fromSecsSinceEpoch(qint64(probeSeconds) + kProbeEpoch, Qt::UTC);
    const QDateTime local(wall.date(), wall.time(), Qt::LocalTime);
    return QDateTime(wall.date(), wall.time(), Qt::OffsetFromUTC, local.offsetFromUtc());
}

}  // namespace

QVector<archive::ArchivedRecord> HistoryRecords(const RecordHistoryModel& history, int rows)
{
    QVector<archive::ArchivedRecord> records;
    const auto& all = history.Rows();
    for (size_t i = 0; i < std::min(all.size(), size_t(std::max(rows, 0))); ++i) {
        const HistoryRow& row = all[i];
        if (!row.Has(kTimeColumn))
            continue;
        archive::ArchivedRecord r;
        r.time = LocalTime(row.value[kTimeColumn]);
        r.rnA = row.value[kAColumn];
        r.rnAC = row.value[kACColumn];
        r.temperature = int(row.value[kTemperatureColumn]);
        r.humidity = int(row.value[kHumidityColumn]);
        records.append(r);
    }
    return records;
}

picture::Drawing HistoryPicture(const ApplicationState& state, const RecordHistoryModel& history, int rows)
{
    using archive::ConcentrationUnit;
    using archive::RadonMethod;
    const QVector<archive::ArchivedRecord> records = HistoryRecords(history, rows);
    const QDateTime from = records.isEmpty() ? QDateTime::currentDateTime() : records.first().time;
    const QDateTime to = records.isEmpty() ? from.addSecs(3600) : records.last().time;
    const int language = state.LanguageIndex;
    picture::HistoryChartData a =
        picture::HistoryDataFromRecords(records, RadonMethod::A, ConcentrationUnit::BqPerM3, from, to, language);
    const picture::HistoryChartData ac =
        picture::HistoryDataFromRecords(records, RadonMethod::AC, ConcentrationUnit::BqPerM3, from, to, language);
    picture::HistorySeries acSeries = ac.series[0];
    acSeries.colour = QColor(0x6a, 0x1b, 0x9a);
    a.series.insert(1, acSeries);
    a.leftTitle = QStringLiteral("Rn [%1]").arg(archive::UnitName(ConcentrationUnit::BqPerM3));
    const QString format = QStringLiteral("yyyy-MM-dd HH:mm");
    a.title = QStringLiteral("%1   %2 – %3").arg(QString::fromLatin1(state.ProbeSerial).trimmed(), from.toString(format),
                                                 to.toString(format));
    return picture::DrawHistoryChart(a);
}

}  // namespace kestrel
