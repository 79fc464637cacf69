// The toolbar `panel` and the status bar `Picture2` of Form5.
#include "widgets/click_label.h"
#include "desktop/main_window.h"
#include "widgets/named_widgets.h"
#include "widgets/picture_box.h"
#include "widgets/twips.h"

#include <QFrame>
#include <QMouseEvent>

#include <functional>

namespace kestrel {

namespace {

// A click on the bare bar (not on one of its labels) toggles the window size.
class StatusBarBox : public QFrame {
public:
    StatusBarBox(QWidget* parent, std::function<void()> onBareClick)
        : QFrame(parent), onBareClick_(std::move(onBareClick))
    {
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && !childAt(event->position().toPoint()))
            onBareClick_();
        QFrame::mousePressEvent(event);
    }

private:
    std::function<void()> onBareClick_;
};

constexpr double kIconSize = 300;
constexpr double kBarTop = 38;

QLabel* StatusIcon(QWidget* bar, int index, Picture picture)
{
    auto* icon = Named<QLabel>(bar, Indexed("Image3", index));
    PlaceTwips(icon, 0, kBarTop, kIconSize, kIconSize);
    icon->setPixmap(DrawPicture(picture, icon->height()));
    icon->hide();
    return icon;
}

}  // namespace

void MainWindow::BuildToolbar()
{
    toolbar_ = Named<QFrame>(this, QStringLiteral("panel"));
    toolbar_->setAutoFillBackground(true);
    QPalette palette = toolbar_->palette();
    palette.setColor(QPalette::Window, Qt::white);
    toolbar_->setPalette(palette);
    PlaceTwips(PictureButton(toolbar_, Indexed("jcbutton1", 1), Picture::ReadProbe), 120, 120, 720, 720);
    PlaceTwips(PictureButton(toolbar_, Indexed("jcbutton1", 2), Picture::DeleteProbe), 960, 120, 720, 720);
    PlaceTwips(CaptionButton(toolbar_, Indexed("jcbutton1", 3), QStringLiteral("R-tab")), 1800, 120, 720, 720);
    PlaceTwips(CaptionButton(toolbar_, Indexed("jcbutton1", 4), QStringLiteral("S-tab")), 2640, 120, 720, 720);
    PlaceTwips(PictureButton(toolbar_, Indexed("jcbutton1", 0), Picture::ExitProgram), 0, 120, 720, 720);
    // Nothing to read, delete or export until the probe search has found a probe.
    SetActionButtonsEnabled(false);
}

void MainWindow::BuildStatusBar()
{
    statusBar_ = new StatusBarBox(this, [this] { ToggleMaximised(); });
    statusBar_->setObjectName(QStringLiteral("Picture2"));
    auto* status = Named<ClickLabel>(statusBar_, QStringLiteral("Label1"));
    status->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    StatusIcon(statusBar_, 0, Picture::LinkBusy);
    StatusIcon(statusBar_, 1, Picture::LinkIdle);
    StatusIcon(statusBar_, 2, Picture::HvSwitch)->setToolTip(QStringLiteral("HV ON/OFF"));
    StatusIcon(statusBar_, 3, Picture::Upgrade)->setToolTip(QStringLiteral("Upgrade"));
    battery_ = Named<PictureBox>(statusBar_, QStringLiteral("Picture1"));
    PlaceTwips(battery_, 0, kBarTop, 1500, 300);
    battery_->SetBackground(QColor(0xE0, 0xE0, 0xE0));
    batteryText_ = Named<QLabel>(battery_, QStringLiteral("Label5"));
    batteryText_->setAlignment(Qt::AlignCenter);
    QFont bold = batteryText_->font();
    bold.setBold(true);
    batteryText_->setFont(bold);
    auto* clock = Named<ClickLabel>(statusBar_, QStringLiteral("Label2"), QStringLiteral(" - "));
    PlaceTwips(clock, 0, kBarTop, 2300, 300);
    clock->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

}  // namespace kestrel
