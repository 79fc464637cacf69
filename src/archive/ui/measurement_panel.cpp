#include "archive/ui/measurement_panel.h"

#include "archive/picture/archive_pictures.h"
#include "archive/report_texts.h"
#include "archive/ui/measurement_dialog.h"
#include "archive/ui/measurement_texts.h"
#include "widgets/user_dialogs.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kestrel {

using archive::ReportText;
using archive::TextId;

namespace {

QString Where(const archive::Measurement& m)
{
    QStringList parts;
    for (const QString& p : {m.site, m.building, m.floor, m.room})
        if (!p.isEmpty())
            parts.append(p);
    return parts.join(QStringLiteral(", "));
}

QString Day(const QDateTime& t)
{
    return t.toString(QStringLiteral("yyyy-MM-dd"));
}

QPushButton* Button(const QString& name, QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    return button;
}

}  // namespace

MeasurementPanel::MeasurementPanel(archive::Archive& archive, UserDialogs& dialogs, MeasurementPanelContext context,
                                   int language, QWidget* parent)
    : QWidget(parent), archive_(archive), dialogs_(dialogs), context_(std::move(context)), language_(language)
{
    setObjectName(QStringLiteral("measurementPanel"));
    title_ = new QLabel(this);
    list_ = new QTableWidget(0, 4, this);
    list_->setObjectName(QStringLiteral("measurements"));
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->verticalHeader()->hide();
    list_->horizontalHeader()->setStretchLastSection(true);
    connect(list_, &QTableWidget::cellDoubleClicked, this, &MeasurementPanel::EditMeasurement);
    new_ = Button(QStringLiteral("newMeasurement"), this);
    edit_ = Button(QStringLiteral("editMeasurement"), this);
    delete_ = Button(QStringLiteral("deleteMeasurement"), this);
    report_ = Button(QStringLiteral("reportMeasurements"), this);
    calibration_ = Button(QStringLiteral("calibration"), this);
    connect(new_, &QPushButton::clicked, this, &MeasurementPanel::NewMeasurement);
    connect(edit_, &QPushButton::clicked, this, &MeasurementPanel::EditMeasurement);
    connect(delete_, &QPushButton::clicked, this, &MeasurementPanel::DeleteMeasurement);
    connect(report_, &QPushButton::clicked, this, &MeasurementPanel::ReportMeasurements);
    connect(calibration_, &QPushButton::clicked, this, &MeasurementPanel::EditCalibration);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {new_, edit_, delete_, report_, calibration_})
        buttons->addWidget(b);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(title_);
    layout->addWidget(list_, 1);
    layout->addLayout(buttons);
    Label();
}

void MeasurementPanel::SetLanguage(int language)
{
    language_ = language;
    Label();
    Reload();
}

void MeasurementPanel::Label()
{
    title_->setText(MeasurementWords(MeasurementText::Measurements, language_));
    new_->setText(MeasurementWords(MeasurementText::NewMeasurement, language_));
    edit_->setText(MeasurementWords(MeasurementText::Edit, language_));
    delete_->setText(MeasurementWords(MeasurementText::Delete, language_));
    report_->setText(MeasurementWords(MeasurementText::Report, language_));
    calibration_->setText(MeasurementWords(MeasurementText::Calibration, language_));
    list_->setHorizontalHeaderLabels({QStringLiteral("ID"), MeasurementWords(MeasurementText::Serial, language_),
                                      ReportText(TextId::Period, language_), ReportText(TextId::Site, language_)});
}

void MeasurementPanel::Reload()
{
    QVector<archive::Measurement> list;
    archive::MeasurementBook book(archive_);
    list_->setRowCount(0);
    if (!archive_.IsOpen() || !book.List(context_.serial(), &list))
        return;
    list_->setRowCount(int(list.size()));
    for (int row = 0; row < list.size(); ++row) {
        const archive::Measurement& m = list[row];
        const QStringList cells{QString::number(m.id), m.serial,
                                QStringLiteral("%1 – %2").arg(Day(m.from), Day(m.to)), Where(m)};
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            item->setData(Qt::UserRole, m.id);
            list_->setItem(row, c, item);
        }
    }
    list_->resizeColumnsToContents();
}

QVector<qint64> MeasurementPanel::ChosenIds() const
{
    QVector<qint64> ids;
    for (const QModelIndex& index : list_->selectionModel()->selectedRows())
        ids.append(list_->item(index.row(), 0)->data(Qt::UserRole).toLongLong());
    std::sort(ids.begin(), ids.end());
    return ids;
}

std::optional<archive::Measurement> MeasurementPanel::Chosen()
{
    const QVector<qint64> ids = ChosenIds();
    if (ids.isEmpty()) {
        context_.say(MeasurementWords(MeasurementText::NoneChosen, language_));
        return std::nullopt;
    }
    archive::MeasurementBook book(archive_);
    std::optional<archive::Measurement> m = book.Find(ids.first());
    if (!m)
        context_.say(book.LastFailure().Text());
    return m;
}

// The placement proposed is the range's first record to its last, with the
// probe clock's offset: the range shown is whole days, and midnight is not
// when the probe was placed. A range without records proposes itself.
void MeasurementPanel::ProposeRecordedPeriod(const archive::TimeRange& range, archive::Measurement* m)
{
    m->from = range.from;
    m->to = range.to;
    bool first = true;
    archive_.ForEachRecordValues(m->serial, range, [&](const archive::RecordValues& r) {
        const QDateTime time = QDateTime::fromSecsSinceEpoch(r.utcSeconds, Qt::OffsetFromUTC, r.offsetSeconds);
        if (first)
            m->from = time;
        m->to = time;
        first = false;
        return true;
    });
}

void MeasurementPanel::NewMeasurement()
{
    archive::Measurement m;
    m.serial = context_.serial();
    if (m.serial.isEmpty())
        return context_.say(ReportText(TextId::Probe, language_) + QStringLiteral("?"));
    ProposeRecordedPeriod(context_.range(), &m);
    MeasurementDialog dialog(m, language_, this);
    if (dialogs_.RunModal(dialog) != QDialog::Accepted)
        return;
    if (const QString problem = dialog.TimeProblem(); !problem.isEmpty())
        return context_.say(problem);
    archive::MeasurementBook book(archive_);
    const std::optional<qint64> id = book.Add(dialog.Value());
    if (!id)
        return context_.say(book.LastFailure().Text());
    MeasurementDialog::RememberOperator(dialog.Value().by);
    Reload();
}

void MeasurementPanel::EditMeasurement()
{
    const std::optional<archive::Measurement> m = Chosen();
    if (!m)
        return;
    MeasurementDialog dialog(*m, language_, this);
    if (dialogs_.RunModal(dialog) != QDialog::Accepted)
        return;
    if (const QString problem = dialog.TimeProblem(); !problem.isEmpty())
        return context_.say(problem);
    archive::MeasurementBook book(archive_);
    if (!book.Update(dialog.Value()))
        return context_.say(book.LastFailure().Text());
    MeasurementDialog::RememberOperator(dialog.Value().by);
    Reload();
}

void MeasurementPanel::DeleteMeasurement()
{
    const std::optional<archive::Measurement> m = Chosen();
    if (!m)
        return;
    const QString question = MeasurementWords(MeasurementText::DeleteQuestion, language_).arg(m->id).arg(Where(*m));
    if (!dialogs_.AskYesNo(this, question, MeasurementWords(MeasurementText::Measurements, language_)))
        return;
    archive::MeasurementBook book(archive_);
    if (!book.Remove(m->id))
        return context_.say(book.LastFailure().Text());
    Reload();
}

void MeasurementPanel::ReportMeasurements()
{
    const QVector<qint64> ids = ChosenIds();
    if (ids.isEmpty())
        return context_.say(MeasurementWords(MeasurementText::NoneChosen, language_));
    archive::MeasurementBook book(archive_);
    QVector<archive::Measurement> chosen;
    for (qint64 id : ids) {
        const std::optional<archive::Measurement> m = book.Find(id);
        if (!m)
            return context_.say(book.LastFailure().Text());
        chosen.append(*m);
    }
    // The name says what is inside: the probe and the period.
    const QString proposed = QStringLiteral("%1_%2_%3.pdf").arg(chosen.first().serial, Day(chosen.first().from), Day(chosen.last().to));
    const QString path = dialogs_.SaveFileName(this, ReportText(TextId::ReportButton, language_).remove(u'…'),
                                               FolderFor(FileKind::Report, context_.dataFolder) + u'/' + proposed,
                                               QStringLiteral("PDF (*.pdf)"));
    if (path.isEmpty())
        return;
    RememberFolder(FileKind::Report, path);
    picture::ReportRequest report = context_.report();
    report.discardHours = -1;  // each measurement's own
    QString error;
    const picture::ReportOutcome outcome =
        picture::ArchiveMeasurementReport(archive_, chosen, report, false, path, &error);
    context_.say(outcome == picture::ReportOutcome::Written ? path : error);
}

void MeasurementPanel::EditCalibration()
{
    const QString serial = context_.serial();
    if (serial.isEmpty())
        return context_.say(ReportText(TextId::Probe, language_) + QStringLiteral("?"));
    archive::MeasurementBook book(archive_);
    archive::Calibration current = book.CalibrationOf(serial).value_or(archive::Calibration{});
    current.serial = serial;
    CalibrationDialog dialog(current, language_, this);
    if (dialogs_.RunModal(dialog) != QDialog::Accepted)
        return;
    if (!book.SetCalibration(dialog.Value()))
        context_.say(book.LastFailure().Text());
}

}  // namespace kestrel
