#include "shell/ui/exit_window.h"

#include "shell/string_table.h"
#include "widgets/click_label.h"
#include "widgets/icons.h"
#include "widgets/named_widgets.h"
#include "widgets/twips.h"
#include "widgets/user_dialogs.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <algorithm>

namespace kestrel {

namespace {

constexpr double kWidth = 6105;
constexpr double kHeight = 2175;
constexpr double kTitleHeight = 375;

class TitleStrip : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const double band = height() / double(ExitWindow::kTitleBands);
        for (int i = 0; i < ExitWindow::kTitleBands; ++i)
            painter.fillRect(QRectF(0, i * band, width(), band), ExitWindow::BandColour(i));
    }
};

}  // namespace

QColor ExitWindow::BandColour(int band)
{
    const int level = std::max(0, 255 - 2 * band);
    return QColor(level, level, level);
}

ExitWindow::ExitWindow(int16_t languageIndex)
    : QDialog(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("Form2"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(ShownText(LocalText(37, languageIndex)));
    const TwipScale scale = TwipScale::Of(this);
    setFixedSize(scale.X(kWidth), scale.Y(kHeight));
    BuildTitle(languageIndex);
    auto* question = Named<QLabel>(this, QStringLiteral("Label1"), ShownText(LocalText(9, languageIndex)));
    PlaceTwips(question, 360, 600, kWidth - 720, 600);
    question->setAlignment(Qt::AlignCenter);
    QFont font = question->font();
    font.setPointSizeF(11);
    question->setFont(font);
    BuildButtons();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

void ExitWindow::BuildTitle(int16_t languageIndex)
{
    auto* strip = new TitleStrip(this);
    strip->setObjectName(QStringLiteral("titleStrip"));
    PlaceTwips(strip, 0, 0, kWidth, kTitleHeight);
    auto* title = Named<ClickLabel>(strip, QStringLiteral("Label6"), ShownText(LocalText(37, languageIndex)));
    title->setGeometry(strip->rect().adjusted(TwipScale::Of(this).X(120), 0, 0, 0));
    title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    new WindowDragHandle(title);
}

void ExitWindow::BuildButtons()
{
    auto* ok = PictureButton(this, Indexed("jcbutton1", 0), Picture::Ok);
    ok->setToolTip(QStringLiteral("Ok"));
    PlaceTwips(ok, kWidth / 2 - 1200, 1320, 900, 600);
    auto* cancel = PictureButton(this, Indexed("jcbutton1", 1), Picture::Cancel);
    cancel->setToolTip(QStringLiteral("Cancel"));
    PlaceTwips(cancel, kWidth / 2 + 300, 1320, 900, 600);
    connect(ok, &QToolButton::clicked, this, [this] {
        emit exitConfirmed();
        accept();
    });
    connect(cancel, &QToolButton::clicked, this, &QDialog::reject);
}

}  // namespace kestrel
