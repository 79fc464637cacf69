/*
 * Appends records and spectra for a probe-list entry to that probe's database file, grouping
 * inserts in one open transaction until Flush commits them. Append finds the serial and the path,
 * reopens or creates the file when the path changes, and takes the next ID_Z from a cached
 * maximum. It then inserts through a prepared statement. pending_ counts the rows of the open
 * transaction, and committed_ counts the rows already committed. Any failure rolls back the whole
 * open transaction, forgets the cached IDs and shows the text in the frontend's link status.
 */
#include "store/probe_store.h"

#include "shell/application_state.h"
#include "shell/frontend.h"
#include "store/database_path.h"
#include "store/probe_columns.h"

#include <QFileInfo>
#include <QSqlQuery>

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestrel {
namespace {

// Each array is indexed by Table, so its order must match the enum's order.
const QString kInsert[2] = {
    QStringLiteral("INSERT INTO S_zaznam (ID_Z, Cas, ARn, ACRn, T, H, N1, N2, N3, N4, VN, Alg) "
                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
    QStringLiteral("INSERT INTO S_spektrum (ID_Z, Cas, T, Spe) VALUES (?, ?, ?, ?)"),
};
// Deletes the rows with the count highest ID_Z values in the table.
const QString kRemoveLatest[2] = {
    QStringLiteral("DELETE FROM S_zaznam WHERE ID_Z IN (SELECT ID_Z FROM S_zaznam ORDER BY ID_Z DESC LIMIT ?)"),
    QStringLiteral("DELETE FROM S_spektrum WHERE ID_Z IN (SELECT ID_Z FROM S_spektrum ORDER BY ID_Z DESC LIMIT ?)"),
};
const QString kLargestId[2] = {
    QStringLiteral("SELECT MAX(ID_Z) FROM S_zaznam"),
    QStringLiteral("SELECT MAX(ID_Z) FROM S_spektrum"),
};

// Column T is SHORT, so only -32768 to 32767 fit; for example, 40000 is rejected.
bool FitsShortColumn(int32_t value)
{
    return value >= std::numeric_limits<int16_t>::min() && value <= std::numeric_limits<int16_t>::max();
}

}  // namespace

ProbeStore::ProbeStore(ApplicationState& state, Frontend& frontend, const DataDirectory& dataDirectory)
    : state_(state), frontend_(frontend), dataDirectory_(dataDirectory)
{
}

ProbeStore::~ProbeStore()
{
    Flush();
}

bool ProbeStore::StoreRecord(int entry)
{
    return StoreRecord(entry, state_.LastRecord);
}

bool ProbeStore::StoreRecord(int entry, const ProbeRecord& record)
{
    // Append uses only the argument that matches the table; the last spectrum merely fills the
    // unused one.
    return Append(entry, Records, record, state_.LastSpectrum);
}

bool ProbeStore::StoreSpectrum(int entry)
{
    return StoreSpectrum(entry, state_.LastSpectrum);
}

bool ProbeStore::StoreSpectrum(int entry, const ProbeSpectrum& spectrum)
{
    return Append(entry, Spectra, state_.LastRecord, spectrum);
}

bool ProbeStore::Append(int entry, Table table, const ProbeRecord& record, const ProbeSpectrum& spectrum)
{
    const QString serial = StoreSerial(state_, entry);
    if (serial.isEmpty())
        return false;
    const QString path = ProbeDatabaseFilePath(dataDirectory_.DatabaseDirectory(), serial);
    // The path is recorded before opening, so it names the file even when the open fails.
    state_.ProbeDatabasePath = path;
    if (!OpenFor(path, serial))
        return false;
    if (table == Spectra && !FitsShortColumn(spectrum.measuringTime)) {
        database_.Fail(QStringLiteral("measuring time %1 does not fit column T").arg(spectrum.measuringTime));
        return DropPending();
    }
    qint64 id = 0;
    if (!NextId(table, &id))
        return DropPending();
    // The first row after a commit starts a transaction, and later rows join it until Flush.
    if (!database_.InTransaction() && !database_.Begin())
        return Report(database_.LastFailure().Text());
    if (!Insert(table, table == Records ? RecordColumnValues(record, id) : SpectrumColumnValues(spectrum, id)))
        return DropPending();
    // The cached maximum moves forward only after the insert succeeds, so a failed row uses no ID.
    largestId_[table] = id;
    ++pending_[table];
    return true;
}

// A deletion may have released the connection since the last store: the
// file is then opened (or created) again and its numbering read anew.
bool ProbeStore::OpenFor(const QString& path, const QString& serial)
{
    if (database_.IsOpen() && database_.Path() == path)
        return true;
    if (database_.IsOpen()) {
        // Rows pending for the earlier file are committed before the connection switches to the
        // new one.
        Flush();
        database_.Release();
    }
    pending_ = {};
    ForgetCounters();
    if (!CreateIfMissing(path, serial))
        return false;
    return database_.Open(path) || Report(database_.LastFailure().Text());
}

// A one-character serial gets no file; opening it then fails and says so.
bool ProbeStore::CreateIfMissing(const QString& path, const QString& serial)
{
    // A one-character serial is passed on without a file, so the Open that follows fails and
    // reports it.
    if (QFileInfo::exists(path) || serial.size() <= 1)
        return true;
    QString error;
    if (CreateProbeDatabase(path, &error)) {
        // A new file has no history, so the shown range is reset to "0" to "0".
        state_.HistoryFromText = QStringLiteral("0");
        state_.HistoryToText = QStringLiteral("0");
        frontend_.showHistoryRange(state_.HistoryFromText, state_.HistoryToText);
        return true;
    }
    state_.RecordDialogState = 55;  // ends the running download loop like a cancel
    return Report(error);
}

bool ProbeStore::NextId(Table table, qint64* id)
{
    // The maximum is read from the file only while the cache is empty. An empty table keeps
    // largest at 0, so the first ID is 1; a maximum of 41 gives 42.
    if (!largestId_[table]) {
        QSqlQuery query = database_.NewQuery();
        if (!query.exec(kLargestId[table])) {
            database_.Fail(DescribeSqlError(query));
            return false;
        }
        double largest = 0;  // an empty table gives Null
        if (query.next())
            ReadNumber(query.value(0), &largest);
        largestId_[table] = qint64(std::floor(largest));
    }
    // ID_Z is a LONG column, so no ID above 2147483647 is handed out.
    if (*largestId_[table] >= std::numeric_limits<int32_t>::max()) {
        database_.Fail(QStringLiteral("ID_Z would exceed its column"));
        return false;
    }
    *id = *largestId_[table] + 1;
    return true;
}

bool ProbeStore::Insert(Table table, const QVariantList& values)
{
    QSqlQuery* query = database_.Prepared(kInsert[table]);
    if (!query)
        return false;
    // Values are bound by position: 12 for a record and 4 for a spectrum, matching the
    // placeholders.
    for (int i = 0; i < values.size(); ++i)
        query->bindValue(i, values[i]);
    return query->exec() || database_.Fail(DescribeSqlError(*query));
}

bool ProbeStore::Flush()
{
    if (!database_.IsOpen() || !database_.InTransaction())
        return true;
    if (database_.Commit()) {
        committed_[Records] += pending_[Records];
        committed_[Spectra] += pending_[Spectra];
        pending_ = {};
        return true;
    }
    // A failed commit loses the whole batch: it is rolled back, counted and reported.
    return DropPending();
}

bool ProbeStore::RemoveLatest(bool records, int count)
{
    const Table table = records ? Records : Spectra;
    if (count <= 0)
        return true;
    if (!database_.IsOpen() || !Flush())
        return Report(database_.IsOpen() ? lastFailure_.Text() : QStringLiteral("no probe database is open"));
    if (!database_.Begin())
        return Report(database_.LastFailure().Text());
    QSqlQuery query = database_.NewQuery();
    query.prepare(kRemoveLatest[table]);
    query.bindValue(0, count);
    if (!query.exec()) {
        database_.Fail(DescribeSqlError(query));
        database_.Rollback();
        return Report(database_.LastFailure().Text());
    }
    // The affected-row count is read before finish() resets the statement, and the statement is
    // finished so that none is active at the commit.
    const int removed = query.numRowsAffected();
    query.finish();
    if (!database_.Commit())
        return DropPending();
    // The min keeps the count from going negative: with 3 committed and 5 removed, it drops to 0.
    committed_[table] -= std::min(removed, committed_[table]);
    // The deletion changed the largest ID, so it is read again on the next append.
    ForgetCounters();
    return true;
}

// Rows of a reply are kept together: after a failure none of the open
// transaction's rows stays, and the numbering is read again from the file.
bool ProbeStore::DropPending()
{
    QString error = database_.LastFailure().Text();
    // Rows counted here are lost in the rollback. With 2 records and 1 spectrum pending, the
    // message ends " - 3 items were not stored".
    const int lost = pending_[Records] + pending_[Spectra];
    if (database_.InTransaction())
        database_.Rollback();
    if (lost > 0)
        error += QStringLiteral(" - %1 items were not stored").arg(lost);
    pending_ = {};
    ForgetCounters();
    return Report(error);
}

void ProbeStore::ForgetCounters()
{
    largestId_ = {};
}

bool ProbeStore::Report(const QString& text)
{
    lastFailure_ = Failure::Of(FailureSource::Store, text);
    // Every store failure also shows in the link status, as well as in lastFailure_.
    frontend_.setLinkStatus(text);
    return false;
}

}  // namespace kestrel
