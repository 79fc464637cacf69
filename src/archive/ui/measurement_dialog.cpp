/*
 * Two form dialogs: MeasurementDialog edits a measurement's times, place fields, purpose,
 * operator, closed-since time, discarded hours and free texts, and CalibrationDialog edits a
 * probe's calibration. Each keeps a copy of the value it was given and fills one widget per field
 * from it. Value() returns that copy with the edited fields written back, so fields the form does
 * not show pass through unchanged. MeasurementDialog pairs each text widget with a pointer to its
 * Measurement member, so the constructor and Value() work from the same lists. TimeProblem checks
 * the entered local times without changing anything, and the operator is kept between runs in the
 * QSettings group "Operator".
 */
#include "archive/ui/measurement_dialog.h"

#include "archive/archive_time.h"
#include "archive/report_texts.h"
#include "archive/ui/measurement_texts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QVBoxLayout>

namespace kestrel {

using archive::ReportText;
using archive::TextId;

namespace {

// Minutes are the finest unit the time edits show.
const char* const kTimeFormat = "yyyy-MM-dd HH:mm";
// The values a date and the uncertainty show as empty, below any real one.
const QDate kNoDate(1900, 1, 1);
// The spin box's minimum; at its minimum the box shows kEmpty instead of the number.
constexpr double kNoUncertainty = -1;
// Shown by a date or uncertainty box sitting at its empty value.
const char* const kEmpty = "—";

QDateTimeEdit* TimeEdit(const QDateTime& value, const QString& name)
{
    // A time not yet set starts at the current time, because a QDateTimeEdit cannot show an empty
    // value.
    auto* edit = new QDateTimeEdit(value.isValid() ? value : QDateTime::currentDateTime());
    edit->setDisplayFormat(QString::fromLatin1(kTimeFormat));
    edit->setCalendarPopup(true);
    edit->setObjectName(name);
    return edit;
}

QDialogButtonBox* Buttons(QDialog* dialog, int language)
{
    // Ok and Cancel get the program's own words in the chosen language rather than Qt's, and close
    // the dialog with accept or reject.
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(MeasurementWords(MeasurementText::Ok, language));
    buttons->button(QDialogButtonBox::Cancel)->setText(MeasurementWords(MeasurementText::Cancel, language));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

// The time as the user entered it, in the PC's offset at that time; a time
// left as it was keeps the offset it came with (the probe clock's).
QDateTime Entered(const QDateTimeEdit* edit, const QDateTime& before)
{
    // An edit still equal to the original time, converted to local time, counts as untouched, so
    // the original is returned with its offset; a probe time at +01:00 stays at +01:00 even when
    // the PC is at +02:00.
    if (before.isValid() && edit->dateTime() == before.toLocalTime())
        return before;
    QDateTime t = edit->dateTime();
    // The edit's wall time is read as PC local time, then pinned to the fixed offset that applies
    // at that moment, so the result carries an explicit offset like the probe's times.
    t.setTimeSpec(Qt::LocalTime);
    return t.toOffsetFromUtc(t.offsetFromUtc());
}

}  // namespace

MeasurementDialog::MeasurementDialog(const archive::Measurement& measurement, int language, QWidget* parent)
    : QDialog(parent), measurement_(measurement)
{
    setObjectName(QStringLiteral("MeasurementDialog"));
    // Only a nonzero id is added to the title, so a measurement with id 0 shows just the section
    // name.
    setWindowTitle(ReportText(TextId::MeasurementSection, language) +
                   (measurement.id ? QStringLiteral(" %1").arg(measurement.id) : QString()));
    auto* form = new QFormLayout;
    form->addRow(MeasurementWords(MeasurementText::From, language),
                 from_ = TimeEdit(measurement.from.toLocalTime(), QStringLiteral("measurementFrom")));
    form->addRow(MeasurementWords(MeasurementText::To, language),
                 to_ = TimeEdit(measurement.to.toLocalTime(), QStringLiteral("measurementTo")));
    // Each row gives the label, the widget's object name and the Measurement member that the
    // widget shows and Value() writes back.
    const struct {
        TextId label;
        const char* name;
        QString archive::Measurement::*field;
    } lines[] = {{TextId::Client, "client", &archive::Measurement::client},
                 {TextId::Site, "site", &archive::Measurement::site},
                 {TextId::Building, "building", &archive::Measurement::building},
                 {TextId::Floor, "floor", &archive::Measurement::floor},
                 {TextId::Room, "room", &archive::Measurement::room},
                 {TextId::Position, "position", &archive::Measurement::position}};
    for (const auto& l : lines)
        lines_.append({AddLine(form, ReportText(l.label, language), QString::fromLatin1(l.name), measurement.*l.field), l.field});
    purpose_ = new QComboBox;
    purpose_->setObjectName(QStringLiteral("purpose"));
    // The empty first entry stands for Purpose::Unspecified.
    purpose_->addItem(QString(), int(archive::Purpose::Unspecified));
    for (const auto& [p, id] : {std::pair{archive::Purpose::Screening, TextId::PurposeScreening},
                                std::pair{archive::Purpose::LongTerm, TextId::PurposeLongTerm},
                                std::pair{archive::Purpose::PostMitigation, TextId::PurposePostMitigation},
                                std::pair{archive::Purpose::Workplace, TextId::PurposeWorkplace}})
        purpose_->addItem(ReportText(id, language), int(p));
    // The entry is found by its stored enum value, not by its position; a value missing from the
    // list gives index -1 and leaves no entry chosen.
    purpose_->setCurrentIndex(purpose_->findData(int(measurement.purpose)));
    form->addRow(ReportText(TextId::Purpose, language), purpose_);
    // A new measurement starts with the operator of the last one.
    const archive::Operator by = measurement.id ? measurement.by : RememberedOperator();
    operatorName_ = AddLine(form, ReportText(TextId::OperatorSection, language), QStringLiteral("operator"), by.name);
    company_ = AddLine(form, ReportText(TextId::Company, language), QStringLiteral("company"), by.company);
    licence_ = AddLine(form, ReportText(TextId::Licence, language), QStringLiteral("licence"), by.licence);
    closedStated_ = new QCheckBox(MeasurementWords(MeasurementText::ClosedStated, language));
    closedStated_->setObjectName(QStringLiteral("closedStated"));
    // The box is ticked exactly when a closed-since time exists; without one, the time edit offers
    // the measurement's start as a first guess.
    closedStated_->setChecked(measurement.closedSince.isValid());
    closedSince_ = TimeEdit(measurement.closedSince.isValid() ? measurement.closedSince.toLocalTime()
                                                              : measurement.from.toLocalTime(),
                            QStringLiteral("closedSince"));
    // The time edit is usable only while the box is ticked, both at the start and after each
    // toggle.
    closedSince_->setEnabled(closedStated_->isChecked());
    connect(closedStated_, &QCheckBox::toggled, closedSince_, &QWidget::setEnabled);
    auto* closedRow = new QHBoxLayout;
    closedRow->addWidget(closedStated_);
    closedRow->addWidget(closedSince_, 1);
    form->addRow(ReportText(TextId::ClosedSince, language), closedRow);
    discard_ = new QSpinBox;
    discard_->setObjectName(QStringLiteral("discardHours"));
    // QSpinBox clamps a stored value outside 0 to kMaximumDiscardHours into that range when it is
    // shown.
    discard_->setRange(0, archive::kMaximumDiscardHours);
    discard_->setValue(measurement.discardHours);
    form->addRow(MeasurementWords(MeasurementText::DiscardHours, language), discard_);
    const struct {
        TextId label;
        const char* name;
        QString archive::Measurement::*field;
    } texts[] = {{TextId::Conditions, "conditions", &archive::Measurement::conditions},
                 {TextId::Mitigation, "mitigation", &archive::Measurement::mitigation},
                 {TextId::Deviations, "deviations", &archive::Measurement::deviations},
                 {TextId::Notes, "notes", &archive::Measurement::notes},
                 {TextId::Recommendation, "recommendation", &archive::Measurement::recommendation}};
    for (const auto& t : texts)
        texts_.append({AddText(form, ReportText(t.label, language), QString::fromLatin1(t.name), measurement.*t.field), t.field});
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(Buttons(this, language));
}

QLineEdit* MeasurementDialog::AddLine(QFormLayout* form, const QString& label, const QString& name, const QString& value)
{
    auto* edit = new QLineEdit(value);
    edit->setObjectName(name);
    form->addRow(label, edit);
    return edit;
}

QPlainTextEdit* MeasurementDialog::AddText(QFormLayout* form, const QString& label, const QString& name,
                                           const QString& value)
{
    auto* edit = new QPlainTextEdit(value);
    edit->setObjectName(name);
    // Tab moves to the next field instead of inserting a tab character, so the keyboard can walk
    // through the whole form.
    edit->setTabChangesFocus(true);
    // Three text lines high, with 12 pixels added for the frame and margins.
    edit->setFixedHeight(edit->fontMetrics().lineSpacing() * 3 + 12);
    form->addRow(label, edit);
    return edit;
}

archive::Measurement MeasurementDialog::Value() const
{
    // Starting from the stored copy keeps its id and every field the form does not edit.
    archive::Measurement m = measurement_;
    m.from = Entered(from_, measurement_.from);
    m.to = Entered(to_, measurement_.to);
    for (const auto& [edit, field] : lines_)
        m.*field = edit->text().trimmed();
    for (const auto& [edit, field] : texts_)
        m.*field = edit->toPlainText().trimmed();
    m.purpose = archive::Purpose(purpose_->currentData().toInt());
    m.by = {operatorName_->text().trimmed(), company_->text().trimmed(), licence_->text().trimmed()};
    // An unticked box clears closedSince to an invalid time, whatever the time edit still holds.
    m.closedSince = closedStated_->isChecked() ? Entered(closedSince_, measurement_.closedSince) : QDateTime();
    m.discardHours = discard_->value();
    return m;
}

QString MeasurementDialog::TimeProblem() const
{
    // Checked in this order, so a problem with the start time is reported before one with the end
    // or closed-since time.
    const std::pair<const QDateTimeEdit*, QDateTime> times[] = {
        {from_, measurement_.from}, {to_, measurement_.to}, {closedSince_, measurement_.closedSince}};
    for (const auto& [edit, before] : times) {
        // A time left as it was keeps the offset it came with.
        const bool kept = before.isValid() && edit->dateTime() == before.toLocalTime();
        // Untouched times are skipped, as is the closed-since time when its box is unticked,
        // because Value() returns those without reading the entered local time.
        if (kept || (edit == closedSince_ && !closedStated_->isChecked()))
            continue;
        const QString problem = archive::LocalTimeProblem(edit->date(), edit->time());
        // Returns the first problem's text; an empty string means all entered times passed.
        if (!problem.isEmpty())
            return problem;
    }
    return {};
}

archive::Operator MeasurementDialog::RememberedOperator()
{
    // Default QSettings, keyed by the application's organisation and name, so every dialog in the
    // program shares one remembered operator.
    QSettings settings;
    settings.beginGroup(QStringLiteral("Operator"));
    return {settings.value(QStringLiteral("Name")).toString(), settings.value(QStringLiteral("Company")).toString(),
            settings.value(QStringLiteral("Licence")).toString()};
}

void MeasurementDialog::RememberOperator(const archive::Operator& by)
{
    QSettings settings;
    settings.beginGroup(QStringLiteral("Operator"));
    settings.setValue(QStringLiteral("Name"), by.name);
    settings.setValue(QStringLiteral("Company"), by.company);
    settings.setValue(QStringLiteral("Licence"), by.licence);
}

CalibrationDialog::CalibrationDialog(const archive::Calibration& calibration, int language, QWidget* parent)
    : QDialog(parent), calibration_(calibration)
{
    setObjectName(QStringLiteral("CalibrationDialog"));
    setWindowTitle(MeasurementWords(MeasurementText::CalibrationTitle, language).arg(calibration.serial));
    auto* form = new QFormLayout;
    // Nothing is filled in that the laboratory did not certify: a field
    // left empty stays empty, and a calibration without its date is refused.
    auto dateEdit = [](const QDate& value, const QString& name) {
        auto* edit = new QDateEdit;
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        edit->setCalendarPopup(true);
        edit->setMinimumDate(kNoDate);
        edit->setSpecialValueText(QString::fromUtf8(kEmpty));
        edit->setDate(value.isValid() ? value : kNoDate);
        edit->setObjectName(name);
        return edit;
    };
    form->addRow(ReportText(TextId::CalibrationDate, language), date_ = dateEdit(calibration.date, QStringLiteral("calibrationDate")));
    laboratory_ = new QLineEdit(calibration.laboratory);
    laboratory_->setObjectName(QStringLiteral("laboratory"));
    form->addRow(ReportText(TextId::Laboratory, language), laboratory_);
    certificate_ = new QLineEdit(calibration.certificate);
    certificate_->setObjectName(QStringLiteral("certificate"));
    form->addRow(ReportText(TextId::Certificate, language), certificate_);
    uncertainty_ = new QDoubleSpinBox;
    uncertainty_->setObjectName(QStringLiteral("uncertainty"));
    // The range starts at kNoUncertainty so the box can show "no value"; value_or puts a missing
    // uncertainty on that empty position.
    uncertainty_->setRange(kNoUncertainty, 99.9);
    uncertainty_->setDecimals(1);
    uncertainty_->setSuffix(QStringLiteral(" %"));
    uncertainty_->setSpecialValueText(QString::fromUtf8(kEmpty));
    uncertainty_->setValue(calibration.uncertaintyPercent.value_or(kNoUncertainty));
    form->addRow(ReportText(TextId::CalibrationUncertainty, language), uncertainty_);
    form->addRow(ReportText(TextId::CalibrationDue, language),
                 due_ = dateEdit(calibration.due, QStringLiteral("calibrationDue")));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(Buttons(this, language));
}

archive::Calibration CalibrationDialog::Value() const
{
    archive::Calibration c = calibration_;
    // An edit left at kNoDate gives an invalid QDate, which leaves the calibration without a date.
    c.date = date_->date() == kNoDate ? QDate() : date_->date();
    c.laboratory = laboratory_->text().trimmed();
    c.certificate = certificate_->text().trimmed();
    // Sitting at the empty minimum gives std::nullopt; any other value is stored as the
    // uncertainty in percent.
    c.uncertaintyPercent = uncertainty_->value() <= kNoUncertainty ? std::nullopt
                                                                   : std::optional<double>(uncertainty_->value());
    c.due = due_->date() == kNoDate ? QDate() : due_->date();
    return c;
}

}  // namespace kestrel
