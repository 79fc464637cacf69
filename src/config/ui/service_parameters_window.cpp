#include "config/ui/service_parameters_window.h"

#include "config/ui/parameter_window_parts.h"
#include "protocol/link_engine.h"
#include "protocol/probe_link.h"
#include "shell/application_state.h"
#include "shell/frontend.h"
#include "shell/string_table.h"
#include "widgets/named_widgets.h"
#include "widgets/twips.h"
#include "widgets/user_dialogs.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>

#include <algorithm>

namespace kestrel {

namespace {

constexpr int16_t kCzech = 0;
constexpr double kWidth = 5520;
constexpr double kHeight = 3900;
constexpr double kRowPitch = 375;
constexpr double kRowHeight = 300;
constexpr double kFieldX = 2040;
constexpr double kButtonX = 3960;

struct FieldDesign {
    int maxLength;  // 0: unlimited
    const char* czechToolTip;
};

constexpr std::array<FieldDesign, kServiceFieldCount> kFieldDesigns{{
    {3, "První diskriminace 1 až 96"},
    {3, "Druhá diskriminace d1 až 96"},
    {3, "Třetí diskriminace d2 až 96"},
    {5, "Kalibrační konstanta 1 až 10000"},
    {5, "Kalibrační konstanta 1 až 10000"},
    {0, "Limit pro ventilátor [Bq/m3]"},
    {0, "Zisk zesilovače pro posun spektra 1 až 150"},
    {0, "Zisk zesilovače pro posun spektra 1 až 150"},
}};

QString TableText(int n, int16_t language)
{
    return ShownText(LocalText(n, language)).trimmed();
}

// A row caption as shown: the line break inside it ("Threshold no." over
// " 1") stays, the one closing it would only push the text off centre.
QString RowCaptionText(const QString& tableText)
{
    QString text = ShownText(tableText);
    while (text.endsWith(u'\n'))
        text.chop(1);
    return text;
}

// Rows grow to the tallest caption of the window, so a two-line caption
// is shown whole; the fields stay centred on their rows.
struct RowGeometry {
    double pitch = kRowPitch;
    double height = kRowHeight;

    double Top(int row) const { return 150 + row * pitch; }
    double FieldTop(int row) const { return Top(row) + (height - kRowHeight) / 2; }
};

RowGeometry RowsFor(const QStringList& captions, const QFontMetrics& metrics, const TwipScale& scale)
{
    qsizetype lines = 1;
    for (const QString& caption : captions)
        lines = std::max(lines, caption.count(u'\n') + 1);
    RowGeometry rows;
    rows.height = std::max(kRowHeight, scale.TwipsY(int(lines) * metrics.lineSpacing() + 2));
    rows.pitch = rows.height + (kRowPitch - kRowHeight);
    return rows;
}

QLabel* RowCaption(QWidget* frame, const RowGeometry& rows, int row, const QString& text)
{
    auto* caption = Named<QLabel>(frame, Indexed("Label1", row), text);
    PlaceTwips(caption, 120, rows.Top(row) + 30, kFieldX - 180, rows.height);
    return caption;
}

Qt::CheckState BoxState(HvSwitchState state)
{
    switch (state) {
    case HvSwitchState::Checked: return Qt::Checked;
    case HvSwitchState::Unchecked: return Qt::Unchecked;
    case HvSwitchState::Grayed: break;
    }
    return Qt::PartiallyChecked;
}

HvSwitchState SwitchState(Qt::CheckState state)
{
    switch (state) {
    case Qt::Checked: return HvSwitchState::Checked;
    case Qt::Unchecked: return HvSwitchState::Unchecked;
    case Qt::PartiallyChecked: break;
    }
    return HvSwitchState::Grayed;
}

}  // namespace

ServiceParametersWindow::ServiceParametersWindow(ProbeLink& link, QWidget* parent) : QDialog(parent), link_(link)
{
    MakeParameterWindow(this, QStringLiteral("Para"), QStringLiteral("Parameters"), kWidth, kHeight,
                        WindowLayer::Normal);
    BuildRows();
    // Taller rows make a taller window, still centred where it was placed.
    const int designHeight = height();
    setFixedSize(width(), TwipScale::Of(this).Y(frameHeight_ + 240));
    move(pos() - QPoint(0, (height() - designHeight) / 2));
    BuildButtons();
}

void ServiceParametersWindow::BuildRows()
{
    const int16_t language = link_.state().LanguageIndex;
    QStringList captions;
    for (int row = 0; row < kServiceFieldCount; ++row)
        captions << RowCaptionText(ServiceFieldCaption(static_cast<ServiceField>(row), language));
    captions << RowCaptionText(LocalText(61, language));
    const RowGeometry rows = RowsFor(captions, fontMetrics(), TwipScale::Of(this));
    frameHeight_ = kHeight - 240 + (rows.pitch - kRowPitch) * int(captions.size());
    auto* frame = Named<QFrame>(this, QStringLiteral("Frame1"));
    frame->setFrameShape(QFrame::Box);
    PlaceTwips(frame, 120, 120, kButtonX - 240, frameHeight_);
    frame_ = frame;
    for (int row = 0; row < kServiceFieldCount; ++row) {
        const auto field = static_cast<ServiceField>(row);
        RowCaption(frame, rows, row, captions[row]);
        QLineEdit* edit = ParameterField(frame, ServiceFieldControl(field), kFieldDesigns[row].maxLength);
        PlaceTwips(edit, kFieldX, rows.FieldTop(row), 1440, kRowHeight);
        PaintFieldGrey(edit);
        ApplyNumberKeyRules(edit);
        if (language == kCzech)
            edit->setToolTip(QString::fromUtf8(kFieldDesigns[row].czechToolTip));
        fields_[row] = edit;
    }
    hvCaption_ = RowCaption(frame, rows, kServiceFieldCount, captions.last());
    hv_ = Named<QCheckBox>(frame, QStringLiteral("Check2"));
    PlaceTwips(hv_, kFieldX, rows.FieldTop(kServiceFieldCount), 600, kRowHeight);
    // The box is the switch state itself, as the next w sends it.
    connect(hv_, &QCheckBox::clicked, this, [this] {
        hv_->setTristate(false);
        TakeHvSwitch();
    });
}

void ServiceParametersWindow::BuildButtons()
{
    const int16_t language = link_.state().LanguageIndex;
    const Picture pictures[] = {Picture::ReadParameters, Picture::WriteParameters, Picture::Cancel};
    const int captions[] = {18, 19, 17};
    QToolButton* buttons[3] = {};
    for (int i = 0; i < 3; ++i) {
        buttons[i] = ParameterButton(this, i, pictures[i], TableText(captions[i], language),
                                     TableText(1014 + i, language));
        PlaceTwips(buttons[i], kButtonX, 240 + i * 720, 1440, 600);
    }
    write_ = buttons[1];
    connect(buttons[0], &QToolButton::clicked, this, &ServiceParametersWindow::Read);
    connect(buttons[1], &QToolButton::clicked, this, &ServiceParametersWindow::Write);
    connect(buttons[2], &QToolButton::clicked, this, &QWidget::close);
}

// Each step works on a copy, where the link runs: the window can be closed
// while the probe answers, and then nothing of it may be touched.
void ServiceParametersWindow::RunOnView(std::function<ParameterWriteOutcome(ServiceParametersView&)> work)
{
    const QPointer<ServiceParametersWindow> alive(this);
    auto view = std::make_shared<ServiceParametersView>(TakeView());
    auto outcome = std::make_shared<ParameterWriteOutcome>();
    RunUserAction(
        link_, [view, outcome, work = std::move(work)] { *outcome = work(*view); },
        [this, alive, view, outcome] {
            if (alive)
                ShowOutcome(*view, *outcome);
        });
}

void ServiceParametersWindow::Load()
{
    RunOnView([this](ServiceParametersView& view) {
        LoadServiceParameters(link_, view);
        return ParameterWriteOutcome{ParameterWriteResult::Written, {}};
    });
}

void ServiceParametersWindow::Read()
{
    RunOnView([this](ServiceParametersView& view) {
        ReadServiceParameters(link_, view);
        return ParameterWriteOutcome{ParameterWriteResult::Written, {}};
    });
}

void ServiceParametersWindow::Write()
{
    RunOnView([this](ServiceParametersView& view) { return WriteServiceParameters(link_, view); });
}

// A login that ended elsewhere (a download, a lost probe) leaves the window
// open: it turns read-only instead of ignoring the click.
void ServiceParametersWindow::ShowOutcome(ServiceParametersView view, const ParameterWriteOutcome& outcome)
{
    if (outcome.result == ParameterWriteResult::NotAllowed) {
        view.editEnabled = false;
        ShowView(view);
        link_.frontend().showMessage(outcome.problem, MessageIcon::Information);
        return;
    }
    ShowView(view);
}

ServiceParametersView ServiceParametersWindow::TakeView() const
{
    ServiceParametersView view;
    for (int i = 0; i < kServiceFieldCount; ++i)
        view.fields[i] = fields_[i]->text();
    view.editEnabled = frame_->isEnabledTo(this);
    view.hvEnabled = hv_->isEnabledTo(frame_);
    return view;
}

void ServiceParametersWindow::ShowView(const ServiceParametersView& view)
{
    for (int i = 0; i < kServiceFieldCount; ++i)
        fields_[i]->setText(view.fields[i]);
    frame_->setEnabled(view.editEnabled);
    write_->setEnabled(view.editEnabled);
    hv_->setEnabled(view.hvEnabled);
    hvCaption_->setEnabled(view.hvEnabled);
    ShowHvSwitch();
}

void ServiceParametersWindow::ShowHvSwitch()
{
    const Qt::CheckState state = BoxState(link_.state().HvSwitch);
    hv_->setTristate(state == Qt::PartiallyChecked);
    hv_->setCheckState(state);
}

void ServiceParametersWindow::TakeHvSwitch()
{
    link_.state().HvSwitch = SwitchState(hv_->checkState());
}

}  // namespace kestrel
