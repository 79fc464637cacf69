// The top area of Form5: live values, identity panel, logo and language picker.
#include "shell/application_state.h"
#include "widgets/click_label.h"
#include "widgets/colours.h"
#include "widgets/icons.h"
#include "desktop/main_window.h"
#include "widgets/named_widgets.h"
#include "widgets/twips.h"

#include <QComboBox>
#include <QLabel>

namespace kestrel {

namespace {

constexpr int32_t kLiveValueColour = 0x800000;  // dark blue
constexpr double kLiveValuePoints = 15.75;
constexpr double kRaisedPoints = 9.75;

struct LabelDesign {
    int index;
    double x, y, width;
    const char* text;
    Qt::Alignment alignment;
    bool raised;
};

// Label3(i): captions, values and units of the four live values. A caption
// reaches under its value, whose digits sit at the value's right edge.
constexpr LabelDesign kLiveLabels[] = {
    {0, 120, 120, 6600, "", Qt::AlignLeft, false},
    {6, 5520, 120, 1980, " - ", Qt::AlignRight, false},
    {4, 8040, 120, 840, "Bq/m  ", Qt::AlignLeft, false},
    {8, 8880, 90, 240, "3", Qt::AlignLeft, true},
    {3, 120, 480, 6600, "", Qt::AlignLeft, false},
    {9, 5520, 480, 1980, " - ", Qt::AlignRight, false},
    {7, 8040, 480, 840, "Bq/m  ", Qt::AlignLeft, false},
    {5, 8880, 450, 240, "3", Qt::AlignLeft, true},
    {1, 120, 840, 5900, "", Qt::AlignLeft, false},
    {13, 6120, 840, 1380, "-", Qt::AlignRight, false},
    {12, 8040, 800, 160, "o", Qt::AlignLeft, true},
    {10, 8160, 840, 400, "C", Qt::AlignLeft, false},
    {2, 120, 1200, 5900, "", Qt::AlignLeft, false},
    {14, 6120, 1200, 1380, "-", Qt::AlignRight, false},
    {11, 8040, 1200, 400, "%", Qt::AlignLeft, false},
};

constexpr double kLiveLabelHeight = 375;

void StyleLiveValue(QLabel* label, bool raised)
{
    QFont font = label->font();
    font.setBold(true);
    // The long captions run under the right-aligned values; a narrow face
    // keeps the two apart.
    font.setStretch(QFont::Condensed);
    font.setPointSizeF(raised ? kRaisedPoints : kLiveValuePoints);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, FromBgr(kLiveValueColour));
    label->setPalette(palette);
}

struct IdentityDesign {
    const char* name;
    double x, y, width;
    const char* text;
};

constexpr IdentityDesign kIdentityLabels[] = {
    {"Label7(0)", 60, 60, 1080, "Code :"},       {"Label8(0)", 1140, 60, 2400, "?"},
    {"Label7(2)", 60, 300, 1080, "Version :"},   {"Label8(1)", 1140, 300, 2400, "?"},
    {"Label7(1)", 60, 540, 1080, "S / N :"},     {"Label8(2)", 1140, 540, 2400, "?"},
    // The count captions take what the six digits of a count leave free:
    // "Anzahl der Datensätze :" needs it.
    {"Label8(3)", 60, 840, 2600, ""},            {"Label8(5)", 2700, 840, 855, "?"},
    {"Label8(4)", 60, 1110, 2600, ""},           {"Label8(6)", 2700, 1110, 855, "?"},
};

constexpr double kIdentityLabelHeight = 255;

}  // namespace

void MainWindow::BuildTopArea()
{
    BuildLiveValueLabels();
    BuildIdentityPanel();
    auto* logo = Named<ClickLabel>(this, QStringLiteral("Image1"));
    PlaceTwips(logo, 19440, 75, 1005, 975);
    logo->setPixmap(DrawPicture(Picture::Logo, std::min(logo->width(), logo->height())));
    logo->setAlignment(Qt::AlignCenter);
    BuildLanguagePicker();
}

void MainWindow::BuildLiveValueLabels()
{
    for (const LabelDesign& design : kLiveLabels) {
        auto* label = Named<QLabel>(this, Indexed("Label3", design.index), QString::fromUtf8(design.text));
        PlaceTwips(label, design.x, design.y, design.width, kLiveLabelHeight);
        label->setAlignment(design.alignment | Qt::AlignTop);
        StyleLiveValue(label, design.raised);
    }
}

void MainWindow::BuildIdentityPanel()
{
    auto* panel = Named<QWidget>(this, QStringLiteral("Picture5"));
    PlaceTwips(panel, 15720, 120, 3615, 1455);
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, Qt::white);
    panel->setPalette(palette);
    for (const IdentityDesign& design : kIdentityLabels) {
        auto* label = Named<QLabel>(panel, QLatin1String(design.name), QString::fromUtf8(design.text));
        PlaceTwips(label, design.x, design.y, design.width, kIdentityLabelHeight);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        if (QLatin1String(design.name).startsWith(QLatin1String("Label8"))) {
            QFont font = label->font();
            font.setBold(true);
            label->setFont(font);
        }
    }
}

void MainWindow::BuildLanguagePicker()
{
    auto* picker = Named<QComboBox>(this, QStringLiteral("ImageCombo1"));
    PlaceTwips(picker, 19440, 1200, 975, 330);
    const QStringList keys{QStringLiteral("CZ"), QStringLiteral("EN"), QStringLiteral("DE"), QStringLiteral("IT")};
    picker->setIconSize(QSize(20, 13));
    for (int i = 0; i < keys.size(); ++i)
        picker->addItem(QIcon(LanguageFlag(i, picker->iconSize())), keys.at(i));
    if (state_.LanguageIndex >= 0 && state_.LanguageIndex < keys.size())
        picker->setCurrentIndex(state_.LanguageIndex);
    picker->setMinimumWidth(picker->sizeHint().width());
    picker->resize(std::max(picker->width(), picker->sizeHint().width()), std::max(picker->height(), picker->sizeHint().height()));
}

}  // namespace kestrel
