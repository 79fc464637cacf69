#include "acquisition/download.h"

#include "acquisition/download_texts.h"
#include "acquisition/live_cycle_displays.h"
#include "archive/archive.h"
#include "archive/archive_feed.h"
#include "protocol/models.h"
#include "protocol/probe_link.h"
#include "shell/application_state.h"
#include "shell/frontend.h"
#include "shell/string_table.h"
#include "shell/text_helpers.h"
#include "store/probe_store.h"

#include <QThread>
#include <cmath>
#include <utility>

namespace kestrel {

namespace {

constexpr int kRecordsPerBlock = 16;
constexpr int kSpectraPerBlock = 5;
const QString kTitle = QStringLiteral("kestrelGAUGE");

// A fixed pause of the probe protocol; window events do not run meanwhile.
void WaitSeconds(double seconds)
{
    QThread::usleep(static_cast<unsigned long>(seconds * 1e6));
}

int LastBlock(int count, int perBlock)
{
    return (count - 1) / perBlock + 1;
}

int LastSlot(int count, int perBlock)
{
    return (count - 1) % perBlock + 1;
}

QString SerialOf(const ApplicationState& state)
{
    return QString::fromLatin1(TrimTrailingNuls(state.ProbeSerial));
}

}  // namespace

bool IsSingleReadProbe(const ApplicationState& state)
{
    return ModelOf(state).singleItems;
}

int ProgressPercent(int done, int total)
{
    if (total <= 0)
        return 0;
    const double exact = 100.0 * done / total;
    return static_cast<int>(std::clamp(std::nearbyint(exact), 0.0, 100.0));
}

Downloader::Downloader(ProbeLink& link, ProbeStore& store, std::function<void()> refreshViews)
    : link_(link),
      s_(link.state()),
      fe_(link.frontend()),
      store_(&store),
      archive_(std::make_unique<archive::ArchiveFeed>(link.state(), link.frontend(),
                                                      archive::ArchivePath(store.Directory()))),
      refreshViews_(std::move(refreshViews))
{
}

Downloader::Downloader(ProbeLink& link, archive::Archive& archive)
    : link_(link),
      s_(link.state()),
      fe_(link.frontend()),
      archive_(std::make_unique<archive::ArchiveFeed>(link.state(), link.frontend(), archive))
{
}

Downloader::~Downloader()
{
    link_.SetWorkWhileReplyIsOnLine(nullptr);
}

int Downloader::Committed(bool records) const
{
    if (store_)
        return records ? store_->RecordsCommitted() : store_->SpectraCommitted();
    return records ? archiveRecords_ : archiveSpectra_;
}

DownloadOutcome Downloader::DownloadProbeMemory()
{
    outcome_ = {};
    endNow_ = false;
    archive_->Begin(QDateTime::currentDateTime());
    archiveRecords_ = archiveSpectra_ = 0;
    const int recordsBefore = Committed(true);
    const int spectraBefore = Committed(false);
    if (StartDownload()) {
        RunPhase(true);
        if (!endNow_)
            RunPhase(false);
        EndDownload(!endNow_);
    } else {
        EndDownload(false);
    }
    archive_->End();
    outcome_.recordsArchived = archive_->RecordCounts().added;
    outcome_.spectraArchived = archive_->SpectrumCounts().added;
    outcome_.archivedRecords = archive_->RecordCounts();
    outcome_.archivedSpectra = archive_->SpectrumCounts();
    outcome_.probeClock = archive_->MeasuredClock();
    outcome_.pcOffsetSeconds = QDateTime::currentDateTime().offsetFromUtc();
    outcome_.archiveFailed = archive_->Failed();
    outcome_.archiveFailure = archive_->LastFailure();
    outcome_.recordsStored = Committed(true) - recordsBefore;
    outcome_.spectraStored = Committed(false) - spectraBefore;
    // Alone, the archive's failure is the store's, reported as such.
    if (outcome_.archiveFailed && store_)
        Tell(DownloadMessage(DownloadText::ArchiveNotWritten, s_.LanguageIndex).arg(outcome_.archiveFailure.Text()),
             MessageIcon::Critical);
    return outcome_;
}

// Whatever the archive holds uncommitted is committed first: a message box
// or a question may stay open for as long as the user likes.
void Downloader::Tell(const QString& text, MessageIcon icon)
{
    archive_->Commit();
    fe_.showMessage(text, icon, kTitle);
}

bool Downloader::StartDownload()
{
    s_.LinkBusy = true;
    s_.SdCardReadable = 1;
    if (s_.ProbeFound != 1)
        return false;
    fe_.setLinkBusyIcon(true);
    Send("V");
    startSerial_ = SerialOf(s_);
    outcome_.probeSerial = startSerial_;
    fe_.setConsoleCaption(QStringLiteral("USB detection : ") + QString::fromLatin1(s_.ProbeSerial));
    WaitSeconds(0.1);
    if (!Send("D").Ok()) {
        NotCommunicating();
        return false;
    }
    outcome_.probeAnswered = true;
    ReadProbeClock();
    return true;
}

// The probe's clock against the PC's UTC gives the offset its times are
// converted with. D carries the clock at 115200; at 19200 it takes a T.
void Downloader::ReadProbeClock()
{
    if (s_.BaudRate == 19200 && !Send("T").Ok())
        return;
    archive_->NoteProbeClock(s_.ProbeTime, QDateTime::currentDateTimeUtc());
}

void Downloader::RunPhase(bool records)
{
    held_ = {};
    records ? RecordsPhase() : SpectraPhase();
    FinishStoring();
    CommitReply();
    if (held_.records.isEmpty() && held_.spectra.isEmpty())
        return;
    if (SameProbeAnswers()) {
        ArchivePhase();
        return;
    }
    DropPhase(records);
    endNow_ = true;
}

// Only another serial in a good reply counts as another probe.
bool Downloader::SameProbeAnswers()
{
    if (startSerial_.isEmpty() || !Send("V").Ok())
        return true;
    const QString now = SerialOf(s_);
    if (now == startSerial_)
        return true;
    outcome_.probeChanged = true;
    outcome_.otherSerial = now;
    return false;
}

void Downloader::DropPhase(bool records)
{
    const qsizetype rows = records ? held_.committedRecords : held_.committedSpectra;
    held_ = {};
    if (store_ && !store_->RemoveLatest(records, int(rows)))
        Keep(false);
    Tell(DownloadMessage(DownloadText::ProbeChangedInDownload, s_.LanguageIndex).arg(startSerial_, outcome_.otherSerial),
         MessageIcon::Critical);
}

// The phase's items that the working copy took (alone: every item read) go
// into the archive in one transaction.
void Downloader::ArchivePhase()
{
    bool written = true;
    for (qsizetype i = 0; written && i < held_.committedRecords; ++i)
        written = archive_->Record(held_.records[i]);
    for (qsizetype i = 0; written && i < held_.committedSpectra; ++i)
        written = archive_->Spectrum(held_.spectra[i]);
    written = archive_->Commit() && written;
    for (qsizetype i = 0; i < held_.committedRecords; ++i)
        outcome_.recordsTimeInvalid += held_.records[i].timeInvalid ? 1 : 0;
    for (qsizetype i = 0; i < held_.committedSpectra; ++i)
        outcome_.spectraTimeInvalid += held_.spectra[i].timeInvalid ? 1 : 0;
    held_ = {};
    if (store_)
        return;  // the archive's failure is told at the end; the working copy goes on
    Keep(written);
    const archive::AddCounts records = archive_->RecordCounts(), spectra = archive_->SpectrumCounts();
    archiveRecords_ = int(records.added + records.known);
    archiveSpectra_ = int(spectra.added + spectra.known);
}

void Downloader::EndDownload(bool refresh)
{
    CommitReply();
    if (refresh && store_) {
        s_.SelectedProbe = 1;
        if (refreshViews_)
            refreshViews_();
        fe_.dataViewsChanged();
        // The values of the download's own D reply, until the next good tick.
        ShowMeasuredValues(s_, fe_);
    }
    // Every way out leaves the link idle, also the early ones.
    fe_.setLinkBusyIcon(false);
    fe_.closeProgressWindow();
    s_.LinkBusy = false;
}

ProbeReply Downloader::Send(const char* code)
{
    fe_.clearConsole();
    return link_.ProbeCommand(QString::fromLatin1(code));
}

ProbeReply Downloader::SendTwice(const char* code)
{
    ProbeReply reply = Send(code);
    return reply.Ok() ? reply : Send(code);
}

// The probe did not answer D, or a read before the Records dialog.
void Downloader::NotCommunicating()
{
    outcome_.firstReadFailed = true;
    Tell(LocalText(66, s_.LanguageIndex), MessageIcon::Critical);
}

bool Downloader::AskToRead(int captionString, int count, double firstTime, double lastTime)
{
    if (!store_) {
        s_.RecordDialogState = 1;  // an archive-only download reads everything, unasked
        return true;
    }
    archive_->Commit();
    s_.RecordDialogState = -1;
    const QString caption = LocalText(captionString, s_.LanguageIndex) + QStringLiteral(" : ") + QString::number(count);
    const DownloadPhase phase = captionString == 62 ? DownloadPhase::Records : DownloadPhase::Spectra;
    s_.RecordDialogState = fe_.askRecordsDialog(phase, caption, FormatProbeTime(firstTime), FormatProbeTime(lastTime));
    return s_.RecordDialogState == 1;
}

bool Downloader::CancelRequested()
{
    if (fe_.takeCancelRequest())
        s_.RecordDialogState = 55;
    return s_.RecordDialogState == 55;
}

// The end of a loop after the current item or block: the user's cancel, or
// a store that failed (a row missing in the middle would shift every later
// ID_Z away from the probe's numbering).
bool Downloader::StopRequested()
{
    if (!CancelRequested())
        return false;
    if (!outcome_.storeFailed)
        outcome_.cancelled = true;
    return true;
}

bool Downloader::Keep(bool stored)
{
    if (!stored) {
        if (!outcome_.storeFailed)
            outcome_.storeFailure = store_ ? store_->LastFailure() : archive_->LastFailure();
        outcome_.storeFailed = true;
        s_.RecordDialogState = 55;
    }
    return stored;
}

// The items of one reply are committed together to the working copy; they
// wait for the archive until the phase ends.
bool Downloader::CommitReply()
{
    if (store_ && !Keep(store_->Flush())) {
        ForgetUncommitted();
        return false;
    }
    held_.committedRecords = held_.records.size();
    held_.committedSpectra = held_.spectra.size();
    return true;
}

// A failed store or commit drops the open transaction's rows: they are not
// the working copy's, so the archive does not get them either.
void Downloader::ForgetUncommitted()
{
    held_.records.resize(held_.committedRecords);
    held_.spectra.resize(held_.committedSpectra);
}

// Storing a reply takes a fraction of a millisecond, the next exchange many:
// the reply just read is stored while the next request is on the line, and
// always before that request's reply is read, so no row is counted, shown or
// lost out of turn. A loop that ends stores what it still holds.
void Downloader::StoreWhileNextIsAskedFor(std::function<void()> store)
{
    FinishStoring();
    pendingStore_ = std::move(store);
    link_.SetWorkWhileReplyIsOnLine([this] { FinishStoring(); });
}

void Downloader::FinishStoring()
{
    link_.SetWorkWhileReplyIsOnLine(nullptr);
    if (auto store = std::exchange(pendingStore_, nullptr))
        store();
}

// The archive follows the working copy: only what the working copy took,
// and its failures never stop the working copy's download.
bool Downloader::StoreRecord(const ProbeRecord& record)
{
    s_.SelectedProbe = 1;
    if (store_ && !store_->StoreRecord(1, record)) {
        ForgetUncommitted();
        return false;
    }
    held_.records.append(record);
    return true;
}

bool Downloader::StoreSpectrum(const ProbeSpectrum& spectrum)
{
    s_.SelectedProbe = 1;
    if (store_ && !store_->StoreSpectrum(1, spectrum)) {
        ForgetUncommitted();
        return false;
    }
    held_.spectra.append(spectrum);
    return true;
}

void Downloader::BeginLoop()
{
    fe_.showProgressWindow();
}

// The steps before each item or block: an empty log, the gauge, and the
// user's wish to stop.
bool Downloader::LoopStep(int done, int total)
{
    fe_.clearConsole();
    fe_.setProgressGauge(ProgressPercent(done, total));
    return !CancelRequested();
}

void Downloader::AbortLoop()
{
    FinishStoring();  // what was read before the failure stays
    fe_.closeProgressWindow();
    fe_.setMainStatus(LocalText(76, s_.LanguageIndex));
    outcome_.readFailed = true;
}

// The To field holds the last record number read until the history is
// queried at the end; the From field keeps the "0" of the new file.
void Downloader::ShowRecordsRead(int number)
{
    s_.HistoryToText = QString::number(number);
    fe_.showHistoryRange(s_.HistoryFromText, s_.HistoryToText);
}

void Downloader::ShowItemProgress(int textString, int number, int count)
{
    const QString counter = QStringLiteral(" (%1/%2)").arg(number).arg(count);
    const QString serial = QString::fromLatin1(TrimTrailingNuls(s_.ProbeSerial));
    fe_.setProgressText(LocalText(textString, s_.LanguageIndex) + serial + counter, counter);
}

// --- records ---

void Downloader::RecordsPhase()
{
    const int count = static_cast<int>(s_.RecordCount);
    if (count <= 0) {
        Tell(LocalText(68, s_.LanguageIndex) + QString::number(s_.RecordCount), MessageIcon::Warning);
        return;
    }
    if (IsSingleReadProbe(s_))
        SingleReadRecords(count);
    else if (!SdCardRecords(count))
        endNow_ = true;  // the last block cannot be read: the download ends
}

void Downloader::SingleReadRecords(int count)
{
    s_.RecordNumber = 1;
    if (!Send("Z").Ok()) {
        NotCommunicating();
        return;
    }
    const double first = s_.LastRecord.time;
    s_.RecordNumber = static_cast<float>(count);
    if (!Send("Z").Ok()) {
        NotCommunicating();
        return;
    }
    if (!AskToRead(62, count, first, s_.LastRecord.time))
        return;
    BeginLoop();
    int n = 1;
    for (; n <= count; ++n) {
        s_.RecordNumber = static_cast<float>(n);
        LoopStep(n, count);
        const ProbeReply reply = SendTwice("Z");
        if (!reply.Ok() || reply.items.records.isEmpty()) {
            AbortLoop();
            break;
        }
        if (outcome_.storeFailed)
            break;
        StoreWhileNextIsAskedFor([this, record = reply.items.records.front(), n, count] {
            if (Keep(StoreRecord(record)))
                CommitReply();
            ShowItemProgress(4, n, count);
        });
        if (StopRequested())
            break;
    }
    FinishStoring();
    ShowRecordsRead(std::min(n, count));
    fe_.closeProgressWindow();
}

bool Downloader::SdCardRecords(int count)
{
    s_.BlockNumber = 1;
    s_.RecordNumber = 1;
    if (!Send("Z").Ok()) {
        NotCommunicating();
        return true;
    }
    if (s_.SdCardReadable == 0) {
        outcome_.sdCardUnreadable = true;
        return true;
    }
    const double first = s_.RecordBlock[0].time;
    const int lastBlock = LastBlock(count, kRecordsPerBlock);
    s_.RecordNumber = static_cast<float>(count);
    s_.BlockNumber = static_cast<float>(lastBlock);
    if (!Send("Z").Ok()) {
        NotCommunicating();
        return false;
    }
    const double last = s_.RecordBlock[LastSlot(count, kRecordsPerBlock) - 1].time;
    if (!AskToRead(62, count, first, last))
        return true;
    BeginLoop();
    int number = 1;
    for (int block = 1; block <= lastBlock; ++block) {
        s_.BlockNumber = static_cast<float>(block);
        LoopStep(block, lastBlock);
        const ProbeReply reply = SendTwice("Z");
        if (!reply.Ok()) {
            AbortLoop();
            break;
        }
        if (outcome_.storeFailed)
            break;
        StoreWhileNextIsAskedFor([this, records = reply.items.records, block, count, &number] {
            for (int slot = 1; slot <= kRecordsPerBlock; ++slot) {
                number = (block - 1) * kRecordsPerBlock + slot;
                s_.RecordNumber = static_cast<float>(number);
                if (number > count || slot > records.size())
                    break;
                if (!Keep(StoreRecord(records[slot - 1])))
                    break;
                ShowItemProgress(4, number, count);
            }
            CommitReply();
        });
        if (StopRequested())
            break;
    }
    FinishStoring();
    ShowRecordsRead(std::min(number, count));
    fe_.closeProgressWindow();
    return true;
}

// --- spectra ---

void Downloader::SpectraPhase()
{
    const int count = static_cast<int>(s_.SpectrumCount);
    if (count <= 0) {
        Tell(LocalText(69, s_.LanguageIndex) + QString::number(s_.SpectrumCount), MessageIcon::Warning);
        return;
    }
    if (IsSingleReadProbe(s_))
        SingleReadSpectra(count);
    else if (!SdCardSpectra(count))
        endNow_ = true;
}

void Downloader::SingleReadSpectra(int count)
{
    // The dialog shows whatever the two reads left; a probe that cannot
    // answer them fails again in the loop, where it is reported.
    s_.SpectrumNumber = 1;
    Send("S");
    const double first = s_.LastSpectrum.time;
    s_.SpectrumNumber = static_cast<float>(count);
    Send("S");
    if (!AskToRead(63, count, first, s_.LastSpectrum.time))
        return;
    BeginLoop();
    for (int n = 1; n <= count; ++n) {
        s_.SpectrumNumber = static_cast<float>(n);
        LoopStep(n, count);
        const ProbeReply reply = SendTwice("S");
        if (!reply.Ok() || reply.items.spectra.isEmpty()) {
            AbortLoop();
            break;
        }
        if (Keep(StoreSpectrum(reply.items.spectra.front())))
            CommitReply();
        ShowItemProgress(54, n, count);
        if (StopRequested())
            break;
        WaitSeconds(0.08);
    }
    fe_.closeProgressWindow();
}

bool Downloader::SdCardSpectra(int count)
{
    s_.BlockNumber = 1;
    s_.SpectrumNumber = 1;
    if (!Send("S").Ok()) {
        NotCommunicating();
        return true;
    }
    if (s_.SdCardReadable == 0) {
        outcome_.sdCardUnreadable = true;
        return true;
    }
    const double first = s_.SpectrumBlock[0].time;
    const int lastBlock = LastBlock(count, kSpectraPerBlock);
    s_.SpectrumNumber = static_cast<float>(count);
    s_.BlockNumber = static_cast<float>(lastBlock);
    if (!Send("S").Ok()) {
        NotCommunicating();
        return false;
    }
    const double last = s_.SpectrumBlock[LastSlot(count, kSpectraPerBlock) - 1].time;
    if (!AskToRead(63, count, first, last))
        return true;
    BeginLoop();
    for (int block = 1; block <= lastBlock; ++block) {
        s_.BlockNumber = static_cast<float>(block);
        LoopStep(block, lastBlock);
        const ProbeReply reply = SendTwice("S");
        if (!reply.Ok()) {
            AbortLoop();
            break;
        }
        if (s_.SdCardReadable == 0) {
            outcome_.sdCardUnreadable = true;
            break;  // a block ended in "ERR-Bad command": the card is not readable
        }
        for (int slot = 1; slot <= kSpectraPerBlock; ++slot) {
            const int number = (block - 1) * kSpectraPerBlock + slot;
            s_.SpectrumNumber = static_cast<float>(number);
            if (number > count || slot > reply.items.spectra.size())
                break;
            s_.LastSpectrum = reply.items.spectra[slot - 1];
            if (!Keep(StoreSpectrum(s_.LastSpectrum)))
                break;
            ShowItemProgress(54, number, count);
        }
        CommitReply();
        if (StopRequested())
            break;
        WaitSeconds(0.075);
    }
    fe_.closeProgressWindow();
    return true;
}

}  // namespace kestrel
