#pragma once
// Appends downloaded records and spectra to the current probe's database.
// The largest ID_Z of a table is read once per opened file and counted on in
// memory, and rows are committed in batches, so a download of n items costs
// O(n) and everything accepted before a failure or a cancel stays stored.

#include "shell/data_directory.h"
#include "store/probe_database.h"

#include <QVariantList>

#include <array>
#include <optional>
#include <vector>

namespace kestrel {

struct ApplicationState;
class Frontend;

class ProbeStore {
public:
    static constexpr int kBatchSize = 64;

    ProbeStore(ApplicationState& state, Frontend& frontend, const DataDirectory& dataDirectory);
    // Commits what is still pending.
    ~ProbeStore();
    ProbeStore(const ProbeStore&) = delete;
    ProbeStore& operator=(const ProbeStore&) = delete;

    // Append LastRecord / LastSpectrum for probe-list entry `entry`. False when
    // nothing was stored: an empty serial (silently), or a failure whose text
    // went to the link status line.
    bool StoreRecord(int entry);
    bool StoreSpectrum(int entry);

    // Commits the rows accepted so far; call it before the views read the file.
    bool Flush();

    // The connection's name, for tests that set engine limits on it.
    QString ConnectionName() const { return database_.ConnectionName(); }

private:
    enum Table { Records = 0, Spectra = 1 };
    struct PendingRow {
        Table table;
        QVariantList values;
    };

    bool Append(int entry, Table table);
    bool OpenFor(const QString& path, const QString& serial);
    bool CreateIfMissing(const QString& path, const QString& serial);
    bool NextId(Table table, qint64* id);
    bool Insert(Table table, const QVariantList& values);
    bool CommitBatch();
    void KeepAcceptedRows();
    bool ReinsertPending();
    void ForgetCounters();
    bool Report(const QString& text);

    ApplicationState& state_;
    Frontend& frontend_;
    DataDirectory dataDirectory_;
    ProbeDatabase database_;
    std::array<std::optional<qint64>, 2> largestId_;
    std::vector<PendingRow> pending_;  // inserted, not yet committed
};

}  // namespace kestrel
