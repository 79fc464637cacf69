#include "views/ui/spectra_page.h"

#include "protocol/models.h"
#include "protocol/link_engine.h"
#include "protocol/probe_link.h"
#include "shell/application_state.h"
#include "shell/frontend.h"
#include "shell/string_table.h"
#include "widgets/icons.h"
#include "widgets/named_widgets.h"
#include "widgets/twips.h"
#include "widgets/user_dialogs.h"
#include "views/ui/spectrum_chart_view.h"

#include <QLabel>
#include <QListView>
#include <QMenu>

#include <algorithm>
#include <cmath>

namespace kestrel {

namespace {

// Design geometry in twips; the buttons' height sets the gap below the list.
constexpr double kListLeft = 120;
constexpr double kListTop = 360;
constexpr double kListWidth = 3000;
constexpr double kButtonHeight = 600;
constexpr double kButtonWidth = 690;
constexpr double kButtonPitch = 750;
constexpr double kChartLeft = 3300;
constexpr double kChartTop = 60;
constexpr int kButtonCount = 4;
constexpr int kFirstButtonTip = 1006;
const QString kTitle = QStringLiteral("kestrelGAUGE");

}  // namespace

void ChooseCurrentSpectrum(ApplicationState& state)
{
    if (ModelOf(state).currentSpectrumByNumber) {
        state.SpectrumNumber = state.SpectrumCount + 1;
        return;
    }
    state.SpectrumNumber = 0;
    state.BlockNumber = 0;
}

SpectraPage::SpectraPage(ProbeLink& link, const DataDirectory& dataDirectory, SpectrumListModel& list,
                         QWidget* parent)
    : QWidget(parent),
      link_(link),
      state_(link.state()),
      frontend_(link.frontend()),
      dataDirectory_(dataDirectory),
      model_(list)
{
    setObjectName(QStringLiteral("SpectraPage"));
    caption_ = Named<QLabel>(this, Indexed("lbl1", 3));
    PlaceTwips(caption_, 120, 60, 3000, 285);
    BuildList();
    BuildMenu();
    BuildButtons();
    chart_ = new SpectrumChartView(state_, frontend_, model_, this);
    PlaceTwips(chart_, kChartLeft, kChartTop, 13000, 6000);
    RetranslateUi();
    chart_->ResetSpectrumChart();
}

void SpectraPage::BuildList()
{
    list_ = Named<QListView>(this, QStringLiteral("List1"));
    list_->setModel(&model_);
    list_->setUniformItemSizes(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    PlaceTwips(list_, kListLeft, kListTop, kListWidth, 5000);
}

void SpectraPage::BuildMenu()
{
    menu_ = Named<QMenu>(list_, QStringLiteral("menu"));
    const std::pair<const char*, void (SpectraPage::*)()> entries[] = {
        {"m1", &SpectraPage::TickAllSpectra},
        {"m2", &SpectraPage::UntickAllSpectra},
        {"m3", &SpectraPage::ShowSelectedSpectra},
    };
    for (const auto& [name, slot] : entries) {
        QAction* action = menu_->addAction(QString());
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this, slot);
    }
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(list_, &QListView::customContextMenuRequested, this,
            [this](const QPoint& at) { menu_->popup(list_->viewport()->mapToGlobal(at)); });
}

void SpectraPage::BuildButtons()
{
    const Picture pictures[kButtonCount] = {Picture::ShowSpectra, Picture::CurrentSpectrum, Picture::NextSpectrum,
                                            Picture::PreviousSpectrum};
    void (SpectraPage::*const actions[kButtonCount])() = {
        &SpectraPage::ShowSelectedSpectra, &SpectraPage::ShowCurrentSpectrum, &SpectraPage::ShowNextSpectrum,
        &SpectraPage::ShowPreviousSpectrum};
    for (int i = 0; i < kButtonCount; ++i) {
        QToolButton* button = PictureButton(this, Indexed("jcbutton2", i), pictures[i]);
        PlaceTwips(button, kListLeft + i * kButtonPitch, 5500, kButtonWidth, kButtonHeight);
        connect(button, &QToolButton::clicked, this, actions[i]);
        buttons_ << button;
    }
}

void SpectraPage::RetranslateUi()
{
    const int16_t language = state_.LanguageIndex;
    caption_->setText(ShownText(LocalText(38, language)));
    const QList<QAction*> actions = menu_->actions();
    for (int i = 0; i < actions.size(); ++i)
        actions[i]->setText(ShownText(LocalText(50 + i, language)).trimmed());
    for (int i = 0; i < buttons_.size(); ++i)
        buttons_[i]->setToolTip(ShownText(LocalText(kFirstButtonTip + i, language)).trimmed());
}

SpectrumListResult SpectraPage::LoadSpectrumList()
{
    return kestrel::LoadSpectrumList(state_, frontend_, dataDirectory_, model_);
}

void SpectraPage::ClearList()
{
    model_.Clear();
    state_.SpectrumTexts.clear();
}

void SpectraPage::ShowSelectedSpectra()
{
    chart_->DrawStoredSpectra();
}

// A download or another action may hold the probe (this button stays live
// while their windows wait): the request waits behind them, so their numbers
// are never changed under them. The chart draws the reply while the link
// waits for it.
void SpectraPage::ShowCurrentSpectrum()
{
    RunUserAction(link_, [this] { ReadCurrentSpectrum(); }, [this] { chart_->DrawLiveSpectrum(); });
}

void SpectraPage::ReadCurrentSpectrum()
{
    const bool wasBusy = state_.LinkBusy;
    state_.LinkBusy = true;
    ChooseCurrentSpectrum(state_);
    link_.ProbeCommand(QStringLiteral("S"));
    state_.LinkBusy = wasBusy;
}

void SpectraPage::ShowNextSpectrum()
{
    StepTo(+1);
}

void SpectraPage::ShowPreviousSpectrum()
{
    StepTo(-1);
}

// The current line is the one the user chose, or the last step reached: it
// shows selected. The view also keeps a current index of its own (the first
// line once the list gets the focus by keyboard or with its window), which
// nobody chose and which is not shown as a cursor.
QModelIndex SpectraPage::CurrentLine() const
{
    const QModelIndex current = list_->currentIndex();
    return list_->selectionModel()->isSelected(current) ? current : QModelIndex();
}

void SpectraPage::StepTo(int step)
{
    model_.SetAllChecked(false);
    const QModelIndex current = CurrentLine();
    if (!current.isValid()) {
        NoCurrentLine();
        return;
    }
    const int row = std::clamp(current.row() + step, 0, model_.rowCount() - 1);
    list_->setCurrentIndex(model_.index(row));
    model_.SetChecked(row, true);
    chart_->DrawStoredSpectra();
}

// Only the Czech and English interfaces have a text for this.
void SpectraPage::NoCurrentLine()
{
    if (state_.LanguageIndex == 1)
        frontend_.showMessage(QStringLiteral("NO data to view !"), MessageIcon::Warning, kTitle);
    else if (state_.LanguageIndex == 0)
        frontend_.showMessage(QString::fromUtf8("Žádná data k zobrazení !"), MessageIcon::Warning, kTitle);
}

void SpectraPage::TickAllSpectra()
{
    model_.SetAllChecked(true);
}

void SpectraPage::UntickAllSpectra()
{
    model_.SetAllChecked(false);
}

void SpectraPage::ResetSpectrumChart()
{
    chart_->ResetSpectrumChart();
}

void SpectraPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const TwipScale scale = TwipScale::Of(this);
    const double h = kButtonHeight;
    const double listHeight = std::abs(scale.TwipsY(height()) - kListTop - 1.25 * h);
    list_->resize(list_->width(), scale.Y(listHeight));
    const int buttonTop = scale.Y(kListTop + listHeight + 0.25 * h);
    for (QToolButton* button : buttons_)
        button->move(button->x(), buttonTop);
    chart_->resize(scale.X(std::abs(scale.TwipsX(width()) - kChartLeft)), scale.Y(listHeight + 1.25 * h));
}

}  // namespace kestrel
