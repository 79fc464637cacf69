#include "config/ui/measurement_parameters_window.h"

#include "config/ui/parameter_window_parts.h"
#include "protocol/link_engine.h"
#include "protocol/probe_link.h"
#include "widgets/named_widgets.h"
#include "widgets/twips.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QToolButton>

namespace kestrel {

namespace {

constexpr double kWidth = 5520;
constexpr double kHeight = 2460;
constexpr double kRowPitch = 420;
constexpr double kRowHeight = 300;
constexpr double kFieldX = 1800;
constexpr double kButtonX = 3960;

// Rows of the frame, top to bottom; the captions are the same in every language.
const char* const kRowCaptions[] = {"Limit", "T meas [min] ", "T spec [min] ", "Algoritmus ", "Time zone"};

double RowTop(int row)
{
    return 150 + row * kRowPitch;
}

}  // namespace

MeasurementParametersWindow::MeasurementParametersWindow(ProbeLink& link, QWidget* parent)
    : QDialog(parent), link_(link)
{
    MakeParameterWindow(this, QStringLiteral("Uziv"), QStringLiteral("Measurement"), kWidth, kHeight,
                        WindowLayer::Topmost);
    BuildRows();
    BuildButtons();
}

void MeasurementParametersWindow::BuildRows()
{
    auto* frame = Named<QFrame>(this, QStringLiteral("Frame1"));
    frame->setFrameShape(QFrame::Box);
    PlaceTwips(frame, 120, 120, kButtonX - 240, kHeight - 240);
    for (int row = 0; row < 5; ++row) {
        auto* caption = Named<QLabel>(frame, Indexed("Label1", row), QLatin1String(kRowCaptions[row]));
        PlaceTwips(caption, 120, RowTop(row) + 30, kFieldX - 180, kRowHeight);
    }
    const struct {
        QLineEdit** field;
        const char* name;
        int maxLength;
        int row;
    } fields[] = {{&limit_, "Text7", 5, 0}, {&record_, "Text6", 3, 1}, {&spectrum_, "Text3", 3, 2},
                  {&timeZone_, "Text1", 3, 4}};
    for (const auto& f : fields) {
        *f.field = ParameterField(frame, QLatin1String(f.name), f.maxLength);
        PlaceTwips(*f.field, kFieldX, RowTop(f.row), 1200, kRowHeight);
    }
    // The time-zone field takes any key; text that is no number is written as 0.
    for (QLineEdit* number : {limit_, record_, spectrum_})
        ApplyNumberKeyRules(number);
    optionA_ = Named<QRadioButton>(frame, Indexed("Option1", 0), QStringLiteral("A"));
    PlaceTwips(optionA_, kFieldX, RowTop(3), 660, kRowHeight);
    optionAC_ = Named<QRadioButton>(frame, Indexed("Option1", 1), QStringLiteral("AC"));
    PlaceTwips(optionAC_, kFieldX + 720, RowTop(3), 720, kRowHeight);
    // Tab follows the rows: the method (row 3) comes before the time zone (row 4).
    setTabOrder(spectrum_, optionA_);
    setTabOrder(optionA_, optionAC_);
    setTabOrder(optionAC_, timeZone_);
}

void MeasurementParametersWindow::BuildButtons()
{
    const Picture pictures[] = {Picture::ReadParameters, Picture::WriteParameters, Picture::Cancel};
    const char* const captions[] = {"&Read", "&Write", "&Cancel"};
    const char* const toolTips[] = {"read parameters", "write parameters", "close window"};
    QToolButton* buttons[3] = {};
    for (int i = 0; i < 3; ++i) {
        buttons[i] = ParameterButton(this, i, pictures[i], QLatin1String(captions[i]), QLatin1String(toolTips[i]));
        PlaceTwips(buttons[i], kButtonX, 240 + i * 720, 1440, 600);
    }
    connect(buttons[0], &QToolButton::clicked, this, &MeasurementParametersWindow::Read);
    connect(buttons[1], &QToolButton::clicked, this, &MeasurementParametersWindow::Write);
    connect(buttons[2], &QToolButton::clicked, this, &QWidget::close);
}

void MeasurementParametersWindow::Load()
{
    // Kept above the other windows from the start: its flags say so.
    Read();
}

// Each step works on a copy, where the link runs: the window can be closed
// while the probe answers, and then nothing of it may be touched.
void MeasurementParametersWindow::RunOnView(std::function<void(MeasurementParametersView&)> work)
{
    const QPointer<MeasurementParametersWindow> alive(this);
    auto view = std::make_shared<MeasurementParametersView>(TakeView());
    RunUserAction(
        link_, [view, work = std::move(work)] { work(*view); },
        [this, alive, view] {
            if (alive)
                ShowView(*view);
        });
}

void MeasurementParametersWindow::Read()
{
    RunOnView([this](MeasurementParametersView& view) { ReadMeasurementParameters(link_, view); });
}

void MeasurementParametersWindow::Write()
{
    RunOnView([this](MeasurementParametersView& view) { WriteMeasurementParameters(link_, view); });
}

MeasurementParametersView MeasurementParametersWindow::TakeView() const
{
    MeasurementParametersView view;
    view.limitText = limit_->text();
    view.recordText = record_->text();
    view.spectrumText = spectrum_->text();
    view.optionA = optionA_->isChecked();
    view.optionAC = optionAC_->isChecked();
    view.timeZoneText = timeZone_->text();
    return view;
}

void MeasurementParametersWindow::ShowView(const MeasurementParametersView& view)
{
    limit_->setText(view.limitText);
    record_->setText(view.recordText);
    spectrum_->setText(view.spectrumText);
    ShowOptionPair(optionA_, optionAC_, view.optionA, view.optionAC);
    timeZone_->setText(view.timeZoneText);
}

}  // namespace kestrel
