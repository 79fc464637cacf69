// The settings page of Form5: the probe's user settings, the clocks, GPS time
// synchronisation, and the column of service buttons.
#include "widgets/click_label.h"
#include "desktop/main_window.h"
#include "widgets/named_widgets.h"
#include "widgets/picture_box.h"
#include "widgets/twips.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QRegularExpressionValidator>

namespace kestrel {

namespace {

constexpr double kCaptionX = 240;
constexpr double kFieldX = 3360;
constexpr double kUnitX = 4680;
constexpr double kRowHeight = 315;

struct FieldDesign {
    int captionIndex;  // lbl1(i)
    int fieldIndex;    // Text1(i)
    double y;
    int maxLength;
    double width;
};

constexpr FieldDesign kFields[] = {
    {4, 0, 240, 5, 1200},
    {5, 1, 690, 3, 1200},
    {6, 2, 1140, 3, 1200},
    {8, 3, 2040, 19, 2700},
};

QLabel* Caption(QWidget* page, int index, double x, double y, double width, const QString& text = QString())
{
    auto* label = Named<QLabel>(page, Indexed("lbl1", index), text);
    PlaceTwips(label, x, y + 30, width, kRowHeight);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

QLineEdit* SettingsField(QWidget* page, const FieldDesign& design)
{
    auto* field = Named<QLineEdit>(page, Indexed("Text1", design.fieldIndex));
    PlaceTwips(field, kFieldX, design.y, design.width, kRowHeight);
    field->setMaxLength(design.maxLength);
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, QColor(220, 220, 220));
    palette.setColor(QPalette::Text, Qt::black);
    field->setPalette(palette);
    if (design.fieldIndex < 3) {
        static const QRegularExpression digits(QStringLiteral("[0-9]*"));
        field->setValidator(new QRegularExpressionValidator(digits, field));
    }
    return field;
}

// "UTC - 12:00" .. "UTC + 00:00" .. "UTC + 12:00".
QStringList UtcOffsetTexts()
{
    QStringList texts;
    for (int hours = -12; hours <= 12; ++hours) {
        texts << QStringLiteral("UTC %1 %2:00")
                     .arg(hours < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                     .arg(std::abs(hours), 2, 10, QLatin1Char('0'));
    }
    return texts;
}

}  // namespace

void MainWindow::BuildSettingsPage(QWidget* page)
{
    BuildSettingsFields(page);
    BuildServiceButtons(page);
    auto* read = CaptionButton(page, Indexed("jcbutton3", 0), QStringLiteral("&Načíst"));
    read->setIcon(PictureIcon(Picture::ReadParameters));
    read->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    PlaceTwips(read, kCaptionX, 4080, 1700, 480);
    auto* write = CaptionButton(page, Indexed("jcbutton3", 1), QStringLiteral("&Zapsat"));
    write->setIcon(PictureIcon(Picture::WriteParameters));
    write->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    PlaceTwips(write, kCaptionX + 1900, 4080, 1700, 480);
    // Upgrade progress: shown only while firmware is written.
    auto* progress = Named<PictureBox>(page, Indexed("Picture4", 0));
    PlaceTwips(progress, kCaptionX, 4800, 7695, 300);
    auto* progressText = Named<ClickLabel>(progress, QStringLiteral("Label6"));
    progressText->setGeometry(progress->rect());
    progressText->setAlignment(Qt::AlignCenter);
    new WindowDragHandle(progressText);
    progress->hide();
    auto* hexLines = Named<QListWidget>(page, QStringLiteral("List2"));
    PlaceTwips(hexLines, kCaptionX, 5220, 7695, 1500);
    hexLines->hide();
}

void MainWindow::BuildSettingsFields(QWidget* page)
{
    for (const FieldDesign& design : kFields) {
        Caption(page, design.captionIndex, kCaptionX, design.y, 3000);
        SettingsField(page, design);
    }
    Caption(page, 2, kUnitX, 240, 900, QStringLiteral("Bq/m³"));
    Caption(page, 10, kUnitX, 690, 900, QStringLiteral("min"));
    Caption(page, 13, kUnitX, 1140, 900, QStringLiteral("min"));
    Caption(page, 7, kCaptionX, 1590, 3000);
    PlaceTwips(Named<QRadioButton>(page, Indexed("Option1", 0), QStringLiteral("A")), kFieldX, 1590, 800, kRowHeight);
    PlaceTwips(Named<QRadioButton>(page, Indexed("Option1", 1), QStringLiteral("AC")), kFieldX + 900, 1590, 800, kRowHeight);
    Caption(page, 11, kFieldX + 2820, 2040, 1500);
    Caption(page, 1, kCaptionX, 2490, 3000);
    auto* probeClock = Named<QLabel>(page, QStringLiteral("Label4"), QStringLiteral("?"));
    PlaceTwips(probeClock, kFieldX, 2520, 2700, kRowHeight);
    Caption(page, 12, kFieldX + 2820, 2490, 4000);
    auto* gps = Named<QCheckBox>(page, QStringLiteral("Check2"));
    PlaceTwips(gps, kCaptionX, 2970, 5000, kRowHeight);
    gps->setEnabled(false);
    Caption(page, 14, kCaptionX, 3420, 3000, QStringLiteral("UTC :"));
    auto* utc = Named<QComboBox>(page, QStringLiteral("ComboUTC"));
    PlaceTwips(utc, kFieldX, 3390, 1800, kRowHeight + 30);
    utc->addItems(UtcOffsetTexts());
    utc->setCurrentIndex(12);
    utc->setEnabled(false);
}

void MainWindow::BuildServiceButtons(QWidget* page)
{
    constexpr double kColumnX = 9000;
    constexpr double kSize = 690;
    PlaceTwips(PictureButton(page, Indexed("jcbutton4", 0), Picture::LockClosed), kColumnX, 240, kSize, kSize);
    auto* logout = PictureButton(page, Indexed("jcbutton4", 1), Picture::LockOpen);
    PlaceTwips(logout, kColumnX, 240, kSize, kSize);
    logout->hide();
    const Picture pictures[] = {Picture::ServiceParameters, Picture::InitialiseMeasurement, Picture::Upgrade};
    for (int i = 2; i <= 4; ++i)
        PlaceTwips(PictureButton(page, Indexed("jcbutton4", i), pictures[i - 2]), kColumnX, 240 + (i - 1) * 780, kSize, kSize);
}

}  // namespace kestrel
