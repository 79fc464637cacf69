#pragma once
// Appends downloaded records and spectra to the current probe's database.
// The largest ID_Z of a table is read once per opened file and counted on in
// memory, so a download of n items costs O(n). Rows wait in an open
// transaction until Flush: the download flushes after the items of each
// reply, so a reply is stored whole or not at all, and every row counted as
// committed is in the file whatever becomes of the process afterwards.

#include "shell/failure.h"
#include "shell/data_directory.h"
#include "store/probe_database.h"

#include <QVariantList>

#include <array>
#include <optional>

namespace kestrel {

struct ApplicationState;
struct ProbeRecord;
struct ProbeSpectrum;
class Frontend;

class ProbeStore {
public:
    ProbeStore(ApplicationState& state, Frontend& frontend, const DataDirectory& dataDirectory);
    // Commits what is still pending.
    ~ProbeStore();
    ProbeStore(const ProbeStore&) = delete;
    ProbeStore& operator=(const ProbeStore&) = delete;

    // Append LastRecord / LastSpectrum for probe-list entry `entry` to the open
    // transaction. False when nothing was stored: an empty serial (silently),
    // or a failure whose text went to the link status line; a failure also
    // drops the rows of the open transaction.
    bool StoreRecord(int entry);
    // The same for a record given: one read earlier, stored while the next is on the line.
    bool StoreRecord(int entry, const ProbeRecord& record);
    bool StoreSpectrum(int entry);
    bool StoreSpectrum(int entry, const ProbeSpectrum& spectrum);

    // Commits the rows accepted since the last flush. False when the commit
    // failed: those rows are gone and the link status line says so.
    bool Flush();

    // Removes the `count` rows this store committed last to the records or
    // the spectra table, and commits: the rows of a download phase that
    // turned out to come from another probe. False, with the link status
    // line saying why, when they could not be removed.
    bool RemoveLatest(bool records, int count);

    // Rows this store has committed, per table.
    int RecordsCommitted() const { return committed_[Records]; }
    int SpectraCommitted() const { return committed_[Spectra]; }
    const DataDirectory& Directory() const { return dataDirectory_; }
    // The text of the last failure reported to the link status line.
    const Failure& LastFailure() const { return lastFailure_; }

    // The connection's name, for tests that set engine limits on it.
    QString ConnectionName() const { return database_.ConnectionName(); }

private:
    enum Table { Records = 0, Spectra = 1 };
    bool Append(int entry, Table table, const ProbeRecord& record, const ProbeSpectrum& spectrum);
    bool OpenFor(const QString& path, const QString& serial);
    bool CreateIfMissing(const QString& path, const QString& serial);
    bool NextId(Table table, qint64* id);
    bool Insert(Table table, const QVariantList& values);
    bool DropPending();
    void ForgetCounters();
    bool Report(const QString& text);

    ApplicationState& state_;
    Frontend& frontend_;
    DataDirectory dataDirectory_;
    ProbeDatabase database_;
    std::array<std::optional<qint64>, 2> largestId_;
    std::array<int, 2> pending_{};    // inserted, not yet committed
    std::array<int, 2> committed_{};
    Failure lastFailure_;
};

}  // namespace kestrel
