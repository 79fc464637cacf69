#include "views/ui/history_picture.h"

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

}  // namespace kestrel
