#include "views/ui/chart_colours_window.h"

#include "shell/application_state.h"
#include "shell/settings_store.h"
#include "shell/string_table.h"
#include "widgets/click_label.h"
#include "widgets/colours.h"
#include "widgets/icons.h"
#include "widgets/named_widgets.h"
#include "widgets/twips.h"
#include "widgets/user_dialogs.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QGuiApplication>
#include <QScreen>

namespace kestrel {

namespace {

constexpr double kWidth = 4200;
constexpr double kHeight = 3900;
constexpr double kRowPitch = 330;
constexpr double kColoursTop = 1560;
const char* const kSeriesSuffix[ChartColoursWindow::kSeriesCount] = {" - AC", " - A", " - T", " - H"};
const char* const kColourPrefix[ChartColoursWindow::kColourCount] = {"AC - ", "A - ", "T - ", "H - ", "BG - "};

void CentreOnScreen(QWidget* window)
{
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        window->move(screen->availableGeometry().center() - window->rect().center());
}

// A caption without its access-key mark: "&&" stays one '&', a lone '&' goes.
QString WithoutAccessMark(const QString& text)
{
    QString plain;
    plain.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size())
            ++i;
        plain.append(text[i]);
    }
    return plain;
}

// The tab captions without their access-key marks ("&Chart" reads Chart).
QString WithoutMark(const QString& text)
{
    return WithoutAccessMark(ShownText(text)).trimmed();
}

constexpr int16_t kLastEstablishedLanguage = 1;  // Czech and English

// The four tick boxes carry the chart tab's caption. Czech and English keep
// the established captions, which share its access key; German and Italian
// give each box the key of its own series letter ("Diagramm - A&C").
QString TickCaption(int16_t language, int series)
{
    const QString chart = ShownText(LocalText(12, language)).trimmed();
    const QString suffix = QLatin1String(kSeriesSuffix[series]);
    if (language <= kLastEstablishedLanguage)
        return chart + suffix;
    QString marked = suffix;
    marked.insert(marked.size() - 1, u'&');  // on the last letter: A&C, &A, &T, &H
    return WithoutAccessMark(chart) + marked;
}

}  // namespace

ColourChooser SystemColourChooser()
{
    return [](QWidget* parent, const QColor& initial) {
        const QColor chosen = QColorDialog::getColor(initial, parent);
        return chosen.isValid() ? chosen : initial;
    };
}

ChartColoursWindow::ChartColoursWindow(ApplicationState& state, SettingsStore& settings, ColourChooser chooser,
                                       QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint),
      state_(state),
      settings_(settings),
      chooser_(chooser ? std::move(chooser) : SystemColourChooser())
{
    setObjectName(QStringLiteral("Form3"));
    setWindowOpacity(kOpacity);
    const TwipScale scale = TwipScale::Of(this);
    setFixedSize(scale.X(kWidth), scale.Y(kHeight));
    BuildTickBoxes();
    BuildColourBoxes();
    BuildButtons();
    SetCaptions();
    LoadFromState();
    CentreOnScreen(this);
}

void ChartColoursWindow::BuildTickBoxes()
{
    for (int i = 0; i < kSeriesCount; ++i) {
        ticks_[size_t(i)] = Named<QCheckBox>(this, Indexed("Check1", i));
        PlaceTwips(ticks_[size_t(i)], 240, 120 + i * kRowPitch, 2400, 300);
    }
}

void ChartColoursWindow::BuildColourBoxes()
{
    for (int i = 0; i < kColourCount; ++i) {
        const double top = kColoursTop + i * kRowPitch;
        auto* box = Named<ClickLabel>(this, Indexed("Picture1", i));
        box->setAutoFillBackground(true);
        box->setFrameShape(QFrame::Box);
        PlaceTwips(box, 240, top, 450, 270);
        connect(box, &ClickLabel::doubleClicked, this, [this, i] { ChooseColour(i); });
        connect(box, &ClickLabel::entered, this, [this, i] { EmphasiseCaption(i); });
        boxes_[size_t(i)] = box;
        captions_[size_t(i)] = Named<QLabel>(this, Indexed("Label1", i));
        PlaceTwips(captions_[size_t(i)], 840, top, 2000, 270);
    }
}

void ChartColoursWindow::BuildButtons()
{
    QToolButton* ok = PictureButton(this, Indexed("jcbutton1", 0), Picture::Ok);
    PlaceTwips(ok, 3240, 240, 690, 600);
    connect(ok, &QToolButton::clicked, this, &ChartColoursWindow::Apply);
    QToolButton* back = PictureButton(this, Indexed("jcbutton1", 1), Picture::Cancel);
    PlaceTwips(back, 3240, 960, 690, 600);
    connect(back, &QToolButton::clicked, this, &QWidget::close);
}

void ChartColoursWindow::SetCaptions()
{
    const int16_t language = state_.LanguageIndex;
    setWindowTitle(WithoutMark(LocalText(12, language)) + QStringLiteral(" / ") + WithoutMark(LocalText(14, language)));
    for (int i = 0; i < kSeriesCount; ++i)
        ticks_[size_t(i)]->setText(TickCaption(language, i));
    const QString colour = ShownText(LocalText(75, language)).trimmed();
    for (int i = 0; i < kColourCount; ++i)
        captions_[size_t(i)]->setText(QLatin1String(kColourPrefix[i]) + colour);
    Control(this, Indexed("jcbutton1", 0))->setToolTip(ShownText(LocalText(1019, language)).trimmed());
    Control(this, Indexed("jcbutton1", 1))->setToolTip(ShownText(LocalText(1020, language)).trimmed());
}

void ChartColoursWindow::LoadFromState()
{
    const bool switches[kSeriesCount] = {state_.ShowSeriesAC, state_.ShowSeriesA, state_.ShowSeriesT,
                                         state_.ShowSeriesH};
    for (int i = 0; i < kSeriesCount; ++i)
        ticks_[size_t(i)]->setChecked(switches[i]);
    for (int i = 0; i < kColourCount; ++i)
        PaintBox(i);
}

int32_t& ChartColoursWindow::ColourOf(int box)
{
    int32_t* colours[kColourCount] = {&state_.ColorAC, &state_.ColorA, &state_.ColorT, &state_.ColorH,
                                      &state_.ColorBG};
    return *colours[box];
}

void ChartColoursWindow::PaintBox(int box)
{
    QPalette palette = boxes_[size_t(box)]->palette();
    palette.setColor(QPalette::Window, FromBgr(ColourOf(box)));
    boxes_[size_t(box)]->setPalette(palette);
}

void ChartColoursWindow::EmphasiseCaption(int box)
{
    for (int i = 0; i < kColourCount; ++i) {
        QFont font = captions_[size_t(i)]->font();
        font.setBold(i == box);
        captions_[size_t(i)]->setFont(font);
    }
}

void ChartColoursWindow::ChooseColour(int box)
{
    if (box < 0 || box >= kColourCount)
        return;
    const QColor chosen = chooser_(this, FromBgr(ColourOf(box)));
    if (!chosen.isValid())
        return;
    ColourOf(box) = ToBgr(chosen);
    PaintBox(box);
}

void ChartColoursWindow::Apply()
{
    state_.ShowSeriesAC = ticks_[0]->isChecked();
    state_.ShowSeriesA = ticks_[1]->isChecked();
    state_.ShowSeriesT = ticks_[2]->isChecked();
    state_.ShowSeriesH = ticks_[3]->isChecked();
    emit applied();
    settings_.StoreChartColours(state_);
}

}  // namespace kestrel
