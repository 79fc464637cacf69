/*
 * Lists the probes of one archive. For the chosen probe it shows a date range, a chart and summary
 * figures, with buttons to export, report, save the picture, import files, open measurements and
 * delete records. Choosing a probe sets the range to its whole record (ProbeChosen). A range
 * change then picks the method the records carry (RangeChanged). Both end in Refresh, which draws
 * the chart at once and leaves the figures to a zero-delay timer. The archive is opened by
 * OpenArchive the first time something needs it and then stays open; outcomes and failures go to
 * the status label through Say.
 */
#include "archive/ui/archive_page.h"

#include "archive/archive_summary.h"

#include "archive/archive_file_import.h"
#include "archive/archive_formats.h"
#include "archive/archive_import.h"
#include "archive/picture/archive_pictures.h"
#include "archive/report_statistics.h"
#include "archive/report_texts.h"
#include "archive/ui/archive_page_texts.h"
#include "archive/ui/drawing_view.h"
#include "archive/ui/measurement_panel.h"
#include "archive/ui/measurement_texts.h"
#include "shell/application_state.h"
#include "widgets/named_widgets.h"
#include "widgets/user_dialogs.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDir>
#include <QRegularExpression>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace kestrel {

namespace {

using archive::ReportText;
using archive::TextId;

// The single-shot timer restarts on every resize signal, so a window drag draws the chart once,
// 150 ms after the last resize.
constexpr int kRedrawDelayMs = 150;  // a resize burst redraws once
constexpr int kMargin = 4;
constexpr QSize kChartMinimum(240, 160);           // axes and a curve still readable
// The minimum and maximum width in pixels of the summary's scroll area.
constexpr std::pair<int, int> kSummaryWidth(260, 380);

QString TimeText(const QDateTime& time)
{
    // An invalid time, such as a probe without records, gives an empty cell instead of a text.
    return time.isValid() ? time.toString(QStringLiteral("yyyy-MM-dd HH:mm")) : QString();
}

// "<serial>_<from>_<to>.csv", as the tab proposes its exports.
QString SerialOfExportName(const QString& fileName)
{
    // Static, so the pattern is built once. The serial part is greedy and the tail is anchored, so
    // "A_B_yyyy-MM-dd_yyyy-MM-dd.csv" yields "A_B" and keeps underscores inside a serial.
    static const QRegularExpression pattern(
        QStringLiteral("^(.+)_\\d{4}-\\d{2}-\\d{2}_\\d{4}-\\d{2}-\\d{2}\\.(csv|jsonl|json)$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(fileName);
    return match.hasMatch() ? match.captured(1) : QString();
}

QTableWidgetItem* Cell(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    // The flags leave out ItemIsEditable: cells can be selected but not typed into.
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return item;
}

}  // namespace

// BuildControls must run before the connections, because it creates chart_. Label comes last, once
// every labelled widget exists. The archive is not opened here.
ArchivePage::ArchivePage(QString archivePath, UserDialogs& dialogs, int language, QWidget* parent)
    : QWidget(parent), archivePath_(std::move(archivePath)), dialogs_(dialogs), language_(language)
{
    setObjectName(QStringLiteral("ArchivePage"));
    BuildControls();
    redraw_.setSingleShot(true);
    redraw_.setInterval(kRedrawDelayMs);
    connect(&redraw_, &QTimer::timeout, this, &ArchivePage::DrawChart);
    // qOverload picks the argument-free start(), so each resize restarts the full interval.
    connect(chart_, &DrawingView::resized, &redraw_, qOverload<>(&QTimer::start));
    summaryDue_.setSingleShot(true);
    // With interval 0 the timeout fires once control returns to the event loop, after the chart
    // has been drawn. Several start() calls before then still give one ShowSummary.
    summaryDue_.setInterval(0);
    connect(&summaryDue_, &QTimer::timeout, this, &ArchivePage::ShowSummary);
    Label();
}

void ArchivePage::BuildControls()
{
    // Five columns, matching the captions set in Label: serial, device code, records, first record
    // and last record.
    probes_ = Named<QTableWidget>(this, QStringLiteral("ArchiveProbes"), 0, 5);
    probes_->setSelectionBehavior(QAbstractItemView::SelectRows);
    probes_->setSelectionMode(QAbstractItemView::SingleSelection);
    probes_->verticalHeader()->hide();
    probes_->setTabKeyNavigation(false);  // Tab leaves the list for the range
    // Every column as wide as its caption and values, in every language; a
    // list wider than the tab scrolls rather than cutting a caption.
    probes_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    probes_->horizontalHeader()->setStretchLastSection(false);
    probes_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    connect(probes_, &QTableWidget::itemSelectionChanged, this, &ArchivePage::ProbeChosen);

    chart_ = new DrawingView(this);
    chart_->setObjectName(QStringLiteral("ArchiveChart"));
    chart_->setMinimumSize(kChartMinimum);
    status_ = Named<QLabel>(this, QStringLiteral("ArchiveStatus"));
    status_->setWordWrap(true);

    auto* middle = new QHBoxLayout;
    middle->addWidget(chart_, 1);
    middle->addWidget(BuildSummary());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    layout->setSpacing(kMargin);
    layout->addWidget(probes_);
    layout->addWidget(BuildRangeRow());
    layout->addLayout(middle, 1);
    layout->addWidget(BuildButtonRow());
    layout->addWidget(status_);
    // The list is still empty here, so the clamp in FitProbeListHeight uses two rows.
    FitProbeListHeight();
}

// The figures scroll when the window is small, so they never squeeze the chart.
QWidget* ArchivePage::BuildSummary()
{
    summary_ = Named<QLabel>(this, QStringLiteral("ArchiveSummary"));
    summary_->setWordWrap(true);
    summary_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    summary_->setMargin(kMargin);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("ArchiveSummaryScroll"));
    scroll->setWidget(summary_);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setMinimumWidth(kSummaryWidth.first);
    scroll->setMaximumWidth(kSummaryWidth.second);
    return scroll;
}

// As high as the probes listed, from two to five rows; the rest of the
// height goes to the chart.
void ArchivePage::FitProbeListHeight()
{
    const int row = probes_->verticalHeader()->defaultSectionSize();
    const int frame = 2 * probes_->frameWidth();
    const int header = probes_->horizontalHeader()->sizeHint().height();
    const int scrollBar = probes_->horizontalScrollBar()->sizeHint().height();
    // Example: with row 30, header 25, frame 2 and scroll bar 16, the minimum is 25 + 60 + 2 + 16
    // = 103. With seven probes, rows is 5 and the maximum is 25 + 150 + 2 + 16 = 193. The scroll
    // bar is always counted because ResizeToContents columns can exceed the tab's width.
    const int rows = std::clamp(probes_->rowCount(), 2, 5);
    probes_->setMinimumHeight(header + 2 * row + frame + scrollBar);
    probes_->setMaximumHeight(header + rows * row + frame + scrollBar);
}

QWidget* ArchivePage::BuildRangeRow()
{
    auto* row = new QWidget(this);
    auto* grid = new QHBoxLayout(row);
    grid->setContentsMargins(0, 0, 0, 0);
    // Both date edits call RangeChanged on every change, which is why ProbeChosen blocks their
    // signals while it sets them.
    const auto date = [&](const char* name) {
        auto* edit = Named<QDateEdit>(row, QLatin1String(name));
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        connect(edit, &QDateEdit::dateChanged, this, &ArchivePage::RangeChanged);
        return edit;
    };
    fromLabel_ = new QLabel(row);
    from_ = date("ArchiveFrom");
    toLabel_ = new QLabel(row);
    to_ = date("ArchiveTo");
    methodLabel_ = new QLabel(row);
    method_ = Named<QComboBox>(row, QStringLiteral("ArchiveMethod"));
    // Index 0 is A and index 1 is AC. RequestOf, RangeChanged and ShowSummary all rely on this
    // order.
    method_->addItems({QStringLiteral("A"), QStringLiteral("AC")});
    referenceLabel_ = new QLabel(row);
    reference_ = Named<QComboBox>(row, QStringLiteral("ArchiveReference"));
    // Editable, so any text can be typed. ReferenceBqPerM3 parses it and falls back when it is not
    // a positive number.
    reference_->setEditable(true);
    reference_->addItems({QStringLiteral("300"), QStringLiteral("148"), QStringLiteral("100")});
    unitLabel_ = new QLabel(row);
    unit_ = Named<QComboBox>(row, QStringLiteral("ArchiveUnit"));
    unit_->addItems({QStringLiteral("Bq/m³"), QStringLiteral("pCi/L")});
    // A method or unit change redraws the chart and the figures. An edit of the reference text
    // recomputes the figures on each change of its text.
    connect(method_, &QComboBox::currentIndexChanged, this, &ArchivePage::Refresh);
    connect(reference_, &QComboBox::currentTextChanged, this, &ArchivePage::ShowSummary);
    connect(unit_, &QComboBox::currentIndexChanged, this, &ArchivePage::Refresh);
    for (QWidget* w : std::initializer_list<QWidget*>{fromLabel_, from_, toLabel_, to_, methodLabel_, method_,
                                                       referenceLabel_, reference_, unitLabel_, unit_})
        grid->addWidget(w);
    grid->addStretch(1);
    return row;
}

QWidget* ArchivePage::BuildButtonRow()
{
    auto* row = new QWidget(this);
    auto* buttons = new QHBoxLayout(row);
    buttons->setContentsMargins(0, 0, 0, 0);
    // Each button gets its object name, has its click connected to the given member, and is added
    // to the row in call order. The stretch added after image pushes the last three buttons to the
    // right.
    const auto button = [&](const char* name, void (ArchivePage::*action)()) {
        auto* b = Named<QPushButton>(row, QLatin1String(name));
        connect(b, &QPushButton::clicked, this, action);
        buttons->addWidget(b);
        return b;
    };
    csv_ = button("ArchiveCsvButton", &ArchivePage::ExportCsv);
    report_ = button("ArchiveReportButton", &ArchivePage::SaveReport);
    image_ = button("ArchiveImageButton", &ArchivePage::SaveImage);
    buttons->addStretch(1);
    measurements_ = button("ArchiveMeasurementsButton", &ArchivePage::OpenMeasurements);
    import_ = button("ArchiveImportButton", &ArchivePage::ImportWorkingCopies);
    delete_ = button("ArchiveDeleteButton", &ArchivePage::DeleteRange);
    return row;
}

// Besides the captions, the chart and figures hold language texts, so both are drawn again.
void ArchivePage::SetLanguage(int language)
{
    language_ = language;
    Label();
    Refresh();
}

void ArchivePage::Label()
{
    const auto words = [this](ArchivePageText id) { return ArchivePageWords(id, language_); };
    fromLabel_->setText(words(ArchivePageText::From));
    toLabel_->setText(words(ArchivePageText::To));
    methodLabel_->setText(words(ArchivePageText::Method));
    referenceLabel_->setText(words(ArchivePageText::Reference));
    unitLabel_->setText(words(ArchivePageText::Unit));
    csv_->setText(words(ArchivePageText::Csv));
    report_->setText(ReportText(TextId::ReportButton, language_));
    image_->setText(ReportText(TextId::SaveImage, language_));
    import_->setText(words(ArchivePageText::Import));
    // The ellipsis marks a button that opens a window.
    measurements_->setText(MeasurementWords(MeasurementText::Measurements, language_) + u'…');
    delete_->setText(words(ArchivePageText::Delete));
    probes_->setHorizontalHeaderLabels({ReportText(TextId::SerialNumber, language_),
                                        ReportText(TextId::DeviceCode, language_),
                                        ReportText(TextId::Records, language_),
                                        words(ArchivePageText::FirstRecord), words(ArchivePageText::LastRecord)});
}

bool ArchivePage::OpenArchive()
{
    // An open archive is not opened again. On failure the reason goes to the status line and the
    // caller stops.
    if (archive_.IsOpen() || archive_.Open(archivePath_))
        return true;
    Say(archive_.LastFailure().Text());
    return false;
}

// The figures follow whatever the list shows afterwards: the same probe
// keeps its range and is summed up again, another one shows its own.
void ArchivePage::Reload()
{
    if (!OpenArchive())
        return;
    // Read before the rows are rebuilt, since setRowCount replaces the items and with them the
    // selection.
    const QString chosen = SelectedSerial();
    const QVector<archive::ArchivedProbe> probes = archive_.Probes();
    int row = 0;
    {
        // Without the blocker, each selection change while rebuilding would call ProbeChosen and
        // reset the range.
        const QSignalBlocker quiet(probes_);
        probes_->setRowCount(int(probes.size()));
        for (int i = 0; i < probes.size(); ++i) {
            const archive::ArchivedProbe& p = probes[i];
            probes_->setItem(i, 0, Cell(p.identity.serial));
            probes_->setItem(i, 1, Cell(p.identity.deviceCode));
            probes_->setItem(i, 2, Cell(QString::number(p.records)));
            probes_->setItem(i, 3, Cell(TimeText(p.firstRecord)));
            probes_->setItem(i, 4, Cell(TimeText(p.lastRecord)));
            // If the previous probe is no longer listed, row stays 0 and the first probe is
            // selected.
            if (p.identity.serial == chosen)
                row = i;
        }
        probes_->clearSelection();
        if (!probes.isEmpty())
            probes_->selectRow(row);
    }
    FitProbeListHeight();
    // If the same probe is still selected, it keeps its range and is only refreshed. A probe newly
    // selected, or a first selection, gets its whole record as the range through ProbeChosen.
    if (!chosen.isEmpty() && SelectedSerial() == chosen)
        Refresh();
    else
        ProbeChosen();
}

QString ArchivePage::SelectedSerial() const
{
    const QList<QTableWidgetItem*> items = probes_->selectedItems();
    // The serial always comes from column 0 of the selected row, whichever of the row's cells
    // selectedItems lists first.
    return items.isEmpty() ? QString() : probes_->item(items.first()->row(), 0)->text();
}

archive::TimeRange ArchivePage::ShownRange() const
{
    // Whole days: from midnight of the first day to 23:59:59 of the last, so a one-day range
    // covers that entire day.
    return {QDateTime(from_->date(), QTime(0, 0)), QDateTime(to_->date(), QTime(23, 59, 59))};
}

const picture::Drawing& ArchivePage::Chart() const
{
    return chart_->Shown();
}

// A probe chosen: the range becomes its whole record, which the user narrows.
void ArchivePage::ProbeChosen()
{
    const QString serial = SelectedSerial();
    // A probe with no valid first record is skipped, so its dates stay as they were before.
    for (const archive::ArchivedProbe& p : archive_.Probes(serial)) {
        if (!p.firstRecord.isValid())
            continue;
        // Blocked so that setting the two dates does not run RangeChanged twice; it runs once
        // after the loop instead.
        const QSignalBlocker quietFrom(from_);
        const QSignalBlocker quietTo(to_);
        // The calendar speaks the PC's days; a record keeps the offset of
        // its download, which may be another.
        from_->setDate(p.firstRecord.toLocalTime().date());
        to_->setDate(p.lastRecord.toLocalTime().date());
    }
    RangeChanged();
}

// A new range shows the method its records carry; the user may choose the
// other, and a method none of them measured shows no figures.
void ArchivePage::RangeChanged()
{
    archive::MethodCounts counts;
    const QString serial = SelectedSerial();
    // With no serial, no open archive or a failed count, the method box keeps the user's choice.
    if (!serial.isEmpty() && OpenArchive() && archive_.CountMethods(serial, ShownRange(), &counts)) {
        if (const std::optional<archive::RadonMethod> carried = archive::DefaultMethod(counts)) {
            const QSignalBlocker quiet(method_);
            // Blocked so the index change does not trigger its own Refresh; the single Refresh
            // below covers it.
            method_->setCurrentIndex(*carried == archive::RadonMethod::AC ? 1 : 0);
        }
    }
    Refresh();
}

// The chart first, so it is on screen while a long range's figures are
// still being computed from every record.
void ArchivePage::Refresh()
{
    DrawChart();
    summaryDue_.start();
}

// What the figures leave out or hold twice, as the report says it.
static QString DataWarnings(const archive::ReportStatistics& st, int language)
{
    // Each applicable warning adds one line: mixed methods, values left out, and conflicting
    // records.
    QStringList lines;
    if (st.methods.Mixed())
        lines << ReportText(TextId::WarningBothMethods, language)
                     .arg(st.methods.onlyA)
                     .arg(st.methods.onlyAC)
                     .arg(archive::MethodName(st.method));
    if (st.excludedValues > 0)
        lines << ReportText(TextId::WarningExcludedValues, language).arg(st.excludedValues);
    if (st.conflicts > 0)
        lines << ReportText(TextId::WarningConflicts, language)
                     .arg(st.conflicts)
                     .arg(st.conflictTimes)
                     .arg(st.conflictTimes * st.medianIntervalSeconds / 3600, 0, 'f', 1);
    QString html;
    for (const QString& line : lines)
        html += QStringLiteral("<br><br><span style=\"color:#b03000\">%1</span>").arg(line.toHtmlEscaped());
    return html;
}

static picture::ChartRequest RequestOf(const QString& serial, const archive::TimeRange& range, int method, int unit,
                                int language)
{
    picture::ChartRequest request;
    request.serial = serial;
    request.range = range;
    // The same index mapping as the combo boxes: 1 means AC or pCi/L, anything else means A or
    // Bq/m³.
    request.method = method == 1 ? archive::RadonMethod::AC : archive::RadonMethod::A;
    request.unit = unit == 1 ? archive::ConcentrationUnit::PciPerL : archive::ConcentrationUnit::BqPerM3;
    request.language = language;
    return request;
}

void ArchivePage::DrawChart()
{
    const QString serial = SelectedSerial();
    picture::Drawing drawing;
    QString error;
    // Say is called only when drawing fails. With no serial or no archive, the empty drawing is
    // set and the chart is cleared. OpenArchive reports its own failure.
    if (!serial.isEmpty() && OpenArchive()
        && !picture::ArchiveHistoryChart(archive_,
                                         RequestOf(serial, ShownRange(), method_->currentIndex(),
                                                   unit_->currentIndex(), language_),
                                         picture::ChartMarks{ReferenceBqPerM3(), {}}, &drawing, &error,
                                         QSizeF(chart_->size())))
        Say(error);
    chart_->SetDrawing(drawing);
}

double ArchivePage::ReferenceBqPerM3() const
{
    bool ok = false;
    // Surrounding spaces are dropped and a decimal comma is accepted, so "148,5" gives 148.5. Text
    // that is not a number, or a value of zero or less, gives kReferenceEuropean.
    const double value = reference_->currentText().trimmed().replace(u',', u'.').toDouble(&ok);
    return ok && value > 0 ? value : archive::kReferenceEuropean;
}

void ArchivePage::ShowSummary()
{
    const QString serial = SelectedSerial();
    // Nothing selected: an empty list and a list without a selection get different texts.
    if (serial.isEmpty()) {
        summary_->setText(ArchivePageWords(
            probes_->rowCount() == 0 ? ArchivePageText::Empty : ArchivePageText::NoProbe, language_));
        return;
    }
    if (!OpenArchive())
        return;
    const auto method = method_->currentIndex() == 1 ? archive::RadonMethod::AC : archive::RadonMethod::A;
    const auto unit = unit_->currentIndex() == 1 ? archive::ConcentrationUnit::PciPerL
                                                  : archive::ConcentrationUnit::BqPerM3;
    archive::StatisticsOptions options;
    options.method = method;
    options.referenceBqPerM3 = ReferenceBqPerM3();
    archive::StatisticsBuilder builder(options);
    // The callback returns true to read on through every record in the range while the builder
    // gathers them.
    archive_.ForEachRecordValues(serial, ShownRange(), [&builder](const archive::RecordValues& r) {
        builder.Add(r);
        return true;
    });
    const archive::ReportStatistics st = builder.Finish();
    // No records in the range at all shows only NoRecords. Records solely of the other method
    // (count 0) still show the data warnings.
    if (st.recordsInRange == 0) {
        summary_->setText(ReportText(TextId::NoRecords, language_));
        return;
    }
    const QString warnings = DataWarnings(st, language_);
    if (st.count == 0) {
        summary_->setText(ArchivePageWords(ArchivePageText::NoRecordsOfMethod, language_)
                              .arg(archive::MethodName(method))
                              .toHtmlEscaped()
                          + warnings);
        return;
    }
    const QString u = archive::UnitName(unit);
    // Converts a Bq/m³ value to the chosen unit and shows it with one decimal and the unit name.
    const auto value = [&](double bq) { return QStringLiteral("%1 %2").arg(archive::ToUnit(bq, unit), 0, 'f', 1).arg(u); };
    const auto line = [&](TextId id, const QString& text) {
        // Both the caption and the value are escaped, because the label renders HTML.
        return QStringLiteral("<b>%1:</b> %2<br>").arg(ReportText(id, language_).toHtmlEscaped(), text.toHtmlEscaped());
    };
    QString html;
    html += line(TextId::Records, QString::number(st.count));
    html += line(TextId::Duration, QStringLiteral("%1 h").arg(st.durationHours, 0, 'f', 1));
    html += line(TextId::Mean, value(st.mean));
    html += line(TextId::Median, value(st.median));
    html += line(TextId::StandardDeviation, value(st.standardDeviation));
    html += line(TextId::Minimum, value(st.minimum.value) + QStringLiteral(" (") + TimeText(st.minimum.time) + u')');
    html += line(TextId::Maximum, value(st.maximum.value) + QStringLiteral(" (") + TimeText(st.maximum.time) + u')');
    html += line(TextId::RecordsAbove, QStringLiteral("%1 %").arg(100 * st.shareRecordsAbove, 0, 'f', 1));
    html += line(TextId::HoursAbove, QStringLiteral("%1 / %2").arg(st.hoursAbove).arg(st.hours));
    html += line(TextId::Temperature, QStringLiteral("%1 °C (%2 – %3)").arg(st.temperature.mean, 0, 'f', 1)
                                          .arg(st.temperature.min, 0, 'f', 0).arg(st.temperature.max, 0, 'f', 0));
    html += line(TextId::Humidity, QStringLiteral("%1 % (%2 – %3)").arg(st.humidity.mean, 0, 'f', 1)
                                       .arg(st.humidity.min, 0, 'f', 0).arg(st.humidity.max, 0, 'f', 0));
    html += line(TextId::ConfidenceInterval,
                 st.interval.valid ? value(st.interval.low) + QStringLiteral(" – ") + value(st.interval.high)
                                   : ReportText(TextId::TooShortForInterval, language_));
    // Anything other than Below or Above reads as not decidable.
    const TextId conclusion = st.conclusion == archive::Conclusion::Below   ? TextId::ConclusionBelow
                              : st.conclusion == archive::Conclusion::Above ? TextId::ConclusionAbove
                                                                            : TextId::ConclusionNotDecidable;
    // The reference is shown in the chosen unit.
    html += QStringLiteral("<br>") + ReportText(conclusion, language_).arg(value(st.reference)).toHtmlEscaped();
    if (st.shorterThanMinimum)
        html += QStringLiteral("<br><br>")
                + ReportText(TextId::WarningShort, language_).arg(st.durationHours, 0, 'f', 1).toHtmlEscaped();
    summary_->setText(html + warnings);
}

// The data folder holds ARCHIVE/, where the archive file lies.
QString ArchivePage::DataFolder() const
{
    // The parent of the archive file's folder: for D/ARCHIVE/file this gives D.
    return QFileInfo(QFileInfo(archivePath_).absolutePath()).absolutePath();
}

// What is inside, by name: the probe and the days of the range shown.
QString ArchivePage::ProposedPath(FileKind kind, const QString& suffix) const
{
    // For example "<serial>_<from>_<to>.csv" with ISO dates, the very pattern SerialOfExportName
    // reads back on import.
    const QString name = QStringLiteral("%1_%2_%3%4").arg(
        SelectedSerial(), from_->date().toString(Qt::ISODate), to_->date().toString(Qt::ISODate), suffix);
    return FolderFor(kind, DataFolder()) + u'/' + name;
}

void ArchivePage::Say(const QString& text)
{
    status_->setText(text);
}

void ArchivePage::ExportCsv()
{
    const QString serial = SelectedSerial();
    if (serial.isEmpty())
        return Say(ArchivePageWords(ArchivePageText::NoProbe, language_));
    const QString path = dialogs_.SaveFileName(this, ArchivePageWords(ArchivePageText::Csv, language_).remove(u'…'),
                                               ProposedPath(FileKind::Csv, QStringLiteral(".csv")),
                                               QStringLiteral("CSV (*.csv)"));
    RememberFolder(FileKind::Csv, path);
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return Say(file.errorString());
    // The export unit follows the unit box with the same index mapping; records are written as
    // they are read.
    archive::RecordWriter writer(file, archive::FileFormat::Csv,
                                 unit_->currentIndex() == 1 ? archive::RadonUnit::PciPerL : archive::RadonUnit::BqPerM3);
    // Returning false stops the reading once the writer reports a failure.
    archive_.ForEachRecord(serial, ShownRange(), [&](const archive::ArchivedRecord& r) {
        writer.Write(r);
        return writer.Ok();
    });
    // Finish decides the outcome; on failure the file's error text is shown instead of the saved
    // path.
    Say(writer.Finish() ? ArchivePageWords(ArchivePageText::Saved, language_).arg(path) : file.errorString());
}

void ArchivePage::OpenMeasurements()
{
    if (!OpenArchive())
        return;
    // A modal dialog on the stack. The panel is parented to it, so it goes when the method
    // returns.
    QDialog window(this);
    window.setObjectName(QStringLiteral("MeasurementsWindow"));
    window.setWindowTitle(MeasurementWords(MeasurementText::Measurements, language_));
    MeasurementPanelContext context;
    // The panel gets functions rather than values, so each call reads the serial, range and report
    // settings current at that moment.
    context.serial = [this] { return SelectedSerial(); };
    context.range = [this] { return ShownRange(); };
    context.report = [this] {
        picture::ReportRequest report;
        report.unit = unit_->currentIndex() == 1 ? archive::ConcentrationUnit::PciPerL : archive::ConcentrationUnit::BqPerM3;
        report.referenceBqPerM3 = ReferenceBqPerM3();
        report.language = language_;
        return report;
    };
    context.say = [this](const QString& text) { Say(text); };
    context.dataFolder = DataFolder();
    auto* panel = new MeasurementPanel(archive_, dialogs_, context, language_, &window);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(panel);
    panel->Reload();
    window.resize(720, 360);
    dialogs_.RunModal(window);
}

void ArchivePage::SaveReport()
{
    const QString serial = SelectedSerial();
    if (serial.isEmpty())
        return Say(ArchivePageWords(ArchivePageText::NoProbe, language_));
    const QString path = dialogs_.SaveFileName(this, ReportText(TextId::ReportButton, language_).remove(u'…'),
                                               ProposedPath(FileKind::Report, QStringLiteral(".pdf")),
                                               QStringLiteral("PDF (*.pdf)"));
    RememberFolder(FileKind::Report, path);
    if (path.isEmpty())
        return;
    // Built with the same mapping as the chart on screen, so the report uses the method, unit and
    // range shown.
    const picture::ChartRequest request =
        RequestOf(serial, ShownRange(), method_->currentIndex(), unit_->currentIndex(), language_);
    picture::ReportRequest report;
    report.from = request.range.from;
    report.to = request.range.to;
    report.method = request.method;
    report.unit = request.unit;
    report.language = language_;
    report.referenceBqPerM3 = ReferenceBqPerM3();
    QString error;
    Say(picture::ArchiveReport(archive_, request, report, path, &error) == picture::ReportOutcome::Written
            ? ArchivePageWords(ArchivePageText::Saved, language_).arg(path)
            : error);
}

void ArchivePage::SaveImage()
{
    const QString serial = SelectedSerial();
    if (serial.isEmpty())
        return Say(ArchivePageWords(ArchivePageText::NoProbe, language_));
    const QString path =
        dialogs_.SaveFileName(this, ReportText(TextId::SaveImage, language_).remove(u'…'),
                              ProposedPath(FileKind::Image, QStringLiteral(".png")),
                              QStringLiteral("PNG (*.png);;SVG (*.svg);;PDF (*.pdf)"));
    RememberFolder(FileKind::Image, path);
    if (path.isEmpty())
        return;
    // The chart as on screen, at its size: drawn anew first, since a resize
    // redraws it only a moment later.
    DrawChart();
    QString error;
    Say(picture::SaveDrawing(chart_->Shown(), path, &error, 2)
            ? ArchivePageWords(ArchivePageText::Saved, language_).arg(path)
            : error);
}

void ArchivePage::ImportWorkingCopies()
{
    // The start folder is resolved by FolderFor from the DATABASE folder inside the data folder.
    const QString path = dialogs_.OpenFileName(
        this, ArchivePageWords(ArchivePageText::Import, language_).remove(u'…'),
        QStringLiteral("SN_*.MDB, CSV, JSON Lines (SN_*.MDB *.mdb *.csv *.jsonl *.json)"),
        FolderFor(FileKind::Import, DataFolder() + QStringLiteral("/DATABASE")));
    RememberFolder(FileKind::Import, path);
    if (path.isEmpty() || !OpenArchive())
        return;
    const QString name = QDir::toNativeSeparators(path);
    if (!QFileInfo(path).isReadable())
        return Say(ArchivePageWords(ArchivePageText::CannotRead, language_).arg(name));
    // Files recognised as the archive's exports go through ImportExportFile, and every other file
    // is tried as a working copy. Reload follows whether or not the import succeeded.
    if (archive::IsArchiveExportFile(path))
        ImportExportFile(path);
    else
        ImportWorkingCopy(path);
    Reload();
}

void ArchivePage::ImportWorkingCopy(const QString& path)
{
    const QString name = QDir::toNativeSeparators(path);
    // The file is refused unless its name yields a serial and its first row reads as a working
    // copy.
    if (archive::SerialOfWorkingCopy(path).isEmpty() || !IsReadableWorkingCopy(path))
        return Say(ArchivePageWords(ArchivePageText::NotAWorkingCopy, language_).arg(name));
    archive::AddCounts records, spectra;
    archive::ClockOffset used;
    if (!archive_.ImportWorkingCopy(path, &records, &spectra, std::nullopt, &used))
        return SayArchiveCannotStore();
    // The whole account, as the command line gives it, beside the short text.
    Say(ArchivePageWords(ArchivePageText::Imported, language_).arg(records.added).arg(spectra.added)
        + QStringLiteral(" (UTC%1) - %2; %3")
              .arg(archive::OffsetText(used.seconds), archive::DescribeCounts(QStringLiteral("records"), records),
                   archive::DescribeCounts(QStringLiteral("spectra"), spectra)));
}

// Our export files do not carry the serial: their proposed name does, else
// the probe chosen in the list takes them.
void ArchivePage::ImportExportFile(const QString& path)
{
    const QString name = QDir::toNativeSeparators(path);
    // The serial comes from the file name first and from the selected probe second. If neither
    // gives one, the import is refused with ExportNeedsProbe.
    QString serial = SerialOfExportName(QFileInfo(path).fileName());
    if (serial.isEmpty())
        serial = SelectedSerial();
    if (serial.isEmpty())
        return Say(ArchivePageWords(ArchivePageText::ExportNeedsProbe, language_).arg(QFileInfo(path).fileName()));
    archive::FileImportResult imported;
    QString error;
    if (!archive::ImportArchiveFile(archive_, path, serial, &imported, &error))
        return imported.fileRefused ? Say(ArchivePageWords(ArchivePageText::NotAWorkingCopy, language_).arg(name))
                                    : SayArchiveCannotStore();
    const archive::AddCounts& c = imported.counts;
    // Counts, in order: added, already known, conflicting and refused.
    Say(ArchivePageWords(ArchivePageText::ImportedFile, language_)
            .arg(serial)
            .arg(c.added)
            .arg(c.known)
            .arg(c.conflicting)
            .arg(c.refused));
}

// Reading its first row tells a working copy from any other file.
bool ArchivePage::IsReadableWorkingCopy(const QString& path)
{
    QString error;
    // Both callbacks ignore what they are given; only whether an error text was set matters.
    archive::ReadWorkingCopy(
        path, [](const ProbeRecord&) { return false; }, [](const ProbeSpectrum&) { return false; }, &error);
    return error.isEmpty();
}

void ArchivePage::SayArchiveCannotStore()
{
    // Names the folder holding the archive file.
    Say(ArchivePageWords(ArchivePageText::ArchiveCannotStore, language_)
            .arg(QDir::toNativeSeparators(QFileInfo(archivePath_).absolutePath())));
}

// Items that measurements use go only after a second yes that names them.
bool ArchivePage::MeasuredItemsMayGo(const QString& serial, const archive::TimeRange& range)
{
    archive::MeasurementBook book(archive_);
    QVector<archive::Measurement> used;
    // If the measurements cannot be checked, the deletion stops with the book's failure text.
    if (!book.Overlapping(serial, range, &used)) {
        Say(book.LastFailure().Text());
        return false;
    }
    // When no measurement overlaps the range, true is returned without a second question.
    return used.isEmpty()
        || dialogs_.AskYesNo(this,
                             ArchivePageWords(ArchivePageText::MeasurementsUseRange, language_)
                                 .arg(archive::NameMeasurements(used)),
                             ArchivePageWords(ArchivePageText::Delete, language_).remove(u'…'));
}

void ArchivePage::DeleteRange()
{
    const QString serial = SelectedSerial();
    if (serial.isEmpty())
        return Say(ArchivePageWords(ArchivePageText::NoProbe, language_));
    const archive::TimeRange range = ShownRange();
    qint64 records = 0, spectra = 0, readings = 0;
    // The counts are taken before anything changes, so the question can state what would go.
    if (!archive_.CountRange(serial, range, &records, &spectra, &readings))
        return Say(archive_.LastFailure().Text());
    const QString question = ArchivePageWords(ArchivePageText::DeleteQuestion, language_)
                                 .arg(serial, TimeText(range.from), TimeText(range.to))
                                 .arg(records)
                                 .arg(spectra)
                                 .arg(readings);
    if (!dialogs_.AskYesNo(this, question, ArchivePageWords(ArchivePageText::Delete, language_).remove(u'…')))
        return;
    // The second confirmation, asked only when measurements use the range.
    if (!MeasuredItemsMayGo(serial, range))
        return;
    qint64 removed = 0;
    if (!archive_.DeleteRange(serial, range, &removed))
        return Say(archive_.LastFailure().Text());
    Say(ArchivePageWords(ArchivePageText::Deleted, language_).arg(removed));
    // The list is rebuilt, so record counts and first and last times reflect the deletion.
    Reload();
}

}  // namespace kestrel
