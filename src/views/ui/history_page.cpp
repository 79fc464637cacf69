#include "views/ui/history_page.h"

#include "shell/application_state.h"
#include "shell/data_directory.h"
#include "shell/frontend.h"
#include "shell/string_table.h"
#include "shell/text_helpers.h"
#include "widgets/named_widgets.h"
#include "widgets/twips.h"
#include "widgets/user_dialogs.h"
#include "archive/archive.h"
#include "archive/picture/archive_pictures.h"
#include "archive/report_texts.h"
#include "views/ui/history_grid.h"
#include "views/ui/history_picture.h"
#include "views/ui/range_field.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>

namespace kestrel {

namespace {

// Design positions in twips.
constexpr double kGridLeft = 120;
constexpr double kGridTop = 600;

}  // namespace

HistoryPage::HistoryPage(ApplicationState& state, Frontend& frontend, const DataDirectory& dataDirectory,
                         RecordHistoryModel& history, QWidget* parent)
    : QWidget(parent), state_(state), frontend_(frontend), dataDirectory_(dataDirectory), history_(history)
{
    setObjectName(QStringLiteral("HistoryPage"));
    BuildRangeFields();
    showData_ = CaptionButton(this, Indexed("jcbutton1", 5), QString());
    PlaceTwips(showData_, 4200, 75, 2100, 390);
    connect(showData_, &QToolButton::clicked, this, &HistoryPage::showDataClicked);
    report_ = CaptionButton(this, QStringLiteral("ReportButton"), QString());
    PlaceTwips(report_, 6450, 75, 1500, 390);
    connect(report_, &QToolButton::clicked, this, &HistoryPage::AskAndWriteReport);
    grid_ = new HistoryGrid(history, this);
    PlaceTwips(grid_, kGridLeft, kGridTop, 17000, 6000);
    RetranslateUi();
    SyncRangeFields();
}

void HistoryPage::BuildRangeFields()
{
    fromLabel_ = Named<QLabel>(this, Indexed("lbl1", 0));
    PlaceTwips(fromLabel_, 120, 150, 600, 285);
    from_ = new RangeField(Indexed("Text2", 0), this);
    PlaceTwips(from_, 720, 120, 1200, 315);
    toLabel_ = Named<QLabel>(this, Indexed("lbl1", 9));
    PlaceTwips(toLabel_, 2100, 150, 600, 285);
    to_ = new RangeField(Indexed("Text2", 1), this);
    PlaceTwips(to_, 2700, 120, 1200, 315);
    // What the user types is what the next query reads.
    connect(from_, &QLineEdit::textEdited, this, [this](const QString& text) { state_.HistoryFromText = text; });
    connect(to_, &QLineEdit::textEdited, this, [this](const QString& text) { state_.HistoryToText = text; });
}

void HistoryPage::RetranslateUi()
{
    const int16_t language = state_.LanguageIndex;
    fromLabel_->setText(ShownText(LocalText(35, language)));
    toLabel_->setText(ShownText(LocalText(36, language)));
    showData_->setText(ShownText(LocalText(15, language)));
    showData_->setToolTip(ShownText(LocalText(1005, language)).trimmed());
    report_->setText(archive::ReportText(archive::TextId::ReportButton, language));
}

bool HistoryPage::WriteReport(const QString& path, QString* error)
{
    const QVector<archive::ArchivedRecord> shown = HistoryRecords(history_, history_.rowCount());
    picture::ChartRequest request;
    request.serial = QString::fromLatin1(state_.ProbeSerial).trimmed();
    request.language = state_.LanguageIndex;
    if (request.serial.isEmpty() || shown.isEmpty()) {
        *error = archive::ReportText(archive::TextId::NoRecords, state_.LanguageIndex);
        return false;
    }
    request.range = {shown.first().time, shown.last().time};
    archive::Archive archive;
    if (!archive.Open(archive::ArchivePath(dataDirectory_))) {
        *error = archive.LastFailure().Text();
        return false;
    }
    return picture::ArchiveReport(archive, request, picture::ReportRequest{}, path, error) == picture::ReportOutcome::Written;
}

// The probe and the days of the records shown, in the folder reports went
// to last, else the data folder.
QString HistoryPage::ProposedReportPath() const
{
    const QVector<archive::ArchivedRecord> shown = HistoryRecords(history_, history_.rowCount());
    QString name = QString::fromLatin1(TrimTrailingNuls(state_.ProbeSerial)).trimmed();
    if (!shown.isEmpty())
        name += QStringLiteral("_%1_%2").arg(shown.first().time.date().toString(Qt::ISODate),
                                            shown.last().time.date().toString(Qt::ISODate));
    return FolderFor(FileKind::Report, dataDirectory_.Path()) + u'/' + name + QStringLiteral(".pdf");
}

void HistoryPage::AskAndWriteReport()
{
    QString path = QFileDialog::getSaveFileName(this, report_->text(), ProposedReportPath(), QStringLiteral("PDF (*.pdf)"));
    RememberFolder(FileKind::Report, path);
    if (path.isEmpty())
        return;
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".pdf");
    QString error;
    if (!WriteReport(path, &error))
        QMessageBox::warning(this, QStringLiteral("kestrelGAUGE"), error);
}

HistoryResult HistoryPage::ShowRecordHistory()
{
    const HistoryResult result = kestrel::ShowRecordHistory(state_, frontend_, dataDirectory_, history_);
    grid_->ApplyColumnWidths();
    SyncRangeFields();
    if (!result.queried)
        return result;
    to_->SetTooManyColours(result.tooManyRecords);
    frontend_.closeSplash();
    emit historyLoaded(std::max(result.rowsShown, 1));
    return result;
}

void HistoryPage::SyncRangeFields()
{
    from_->setText(state_.HistoryFromText);
    to_->setText(state_.HistoryToText);
}

void HistoryPage::ClearGrid()
{
    history_.Clear();
}

void HistoryPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    grid_->resize(std::max(0, width() - grid_->x()), std::max(0, height() - grid_->y()));
}

}  // namespace kestrel
