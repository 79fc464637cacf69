// The tab strip of Form5 and its data, chart and spectra pages. The pages
// carry their named controls; the history, charts and spectrum views that
// fill them are built on top of these controls.
#include "shell/ui/main_window.h"
#include "shell/ui/named_widgets.h"
#include "shell/ui/twips.h"

#include <QChart>
#include <QChartView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>

namespace kestrel {

namespace {

QWidget* NewPage(QWidget* parent, int index)
{
    auto* page = Named<QWidget>(parent, Indexed("Picture3", index));
    page->setAutoFillBackground(true);
    return page;
}

QChartView* NewChartView(QWidget* parent, const QString& name)
{
    auto* view = Named<QChartView>(parent, name);
    view->setChart(new QChart());
    view->setRenderHint(QPainter::Antialiasing);
    return view;
}

QLineEdit* NumberField(QWidget* parent, const QString& name)
{
    auto* field = Named<QLineEdit>(parent, name);
    field->setText(QStringLiteral("0"));
    return field;
}

}  // namespace

void MainWindow::BuildTabs()
{
    tabs_ = Named<QTabWidget>(this, QStringLiteral("SSTab1"));
    PlaceTwips(tabs_, 240, 1680, 17772, 708);
    const QStringList designCaptions{QStringLiteral("&Data"), QStringLiteral("&Graf"), QStringLiteral("&Spektra"),
                                     QStringLiteral("&Nastavení")};
    for (int i = 0; i < 4; ++i) {
        QWidget* page = NewPage(tabs_, i);
        tabs_->addTab(page, designCaptions.at(i));
    }
    BuildDataPage(tabs_->widget(0));
    BuildChartPage(tabs_->widget(1));
    BuildSpectraPage(tabs_->widget(2));
    BuildSettingsPage(tabs_->widget(3));
}

void MainWindow::BuildDataPage(QWidget* page)
{
    PlaceTwips(Named<QLabel>(page, Indexed("lbl1", 0)), 120, 150, 600, 285);
    PlaceTwips(NumberField(page, Indexed("Text2", 0)), 720, 120, 1200, 315);
    PlaceTwips(Named<QLabel>(page, Indexed("lbl1", 9)), 2100, 150, 600, 285);
    PlaceTwips(NumberField(page, Indexed("Text2", 1)), 2700, 120, 1200, 315);
    auto* show = CaptionButton(page, Indexed("jcbutton1", 5), QStringLiteral("&Zobrazit data"));
    PlaceTwips(show, 4200, 75, 2100, 390);
    auto* grid = Named<QTableView>(page, QStringLiteral("Grid1"));
    PlaceTwips(grid, 120, 600, 17000, 6000);
}

void MainWindow::BuildChartPage(QWidget* page)
{
    NewChartView(page, QStringLiteral("ecGraph1"));
    NewChartView(page, QStringLiteral("ecGraph2"))->hide();
}

void MainWindow::BuildSpectraPage(QWidget* page)
{
    PlaceTwips(Named<QLabel>(page, Indexed("lbl1", 3)), 120, 60, 3000, 285);
    auto* list = Named<QListView>(page, QStringLiteral("List1"));
    PlaceTwips(list, 120, 360, 3000, 5000);
    auto* menu = Named<QMenu>(list, QStringLiteral("menu"));
    for (const char* name : {"m1", "m2", "m3"})
        menu->addAction(QString())->setObjectName(QLatin1String(name));
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(list, &QListView::customContextMenuRequested, menu,
            [list, menu](const QPoint& at) { menu->popup(list->viewport()->mapToGlobal(at)); });
    const Picture pictures[] = {Picture::ShowSpectra, Picture::CurrentSpectrum, Picture::NextSpectrum,
                                Picture::PreviousSpectrum};
    for (int i = 0; i < 4; ++i)
        PlaceTwips(PictureButton(page, Indexed("jcbutton2", i), pictures[i]), 120 + i * 750, 5500, 690, 600);
    // Hidden buttons whose height sets the spacing below the list.
    for (const char* base : {"Command2", "Command3"}) {
        for (int i = 0; i < 2; ++i) {
            auto* hidden = Named<QPushButton>(page, Indexed(base, i));
            PlaceTwips(hidden, 120, 5500, 690, 600);
            hidden->hide();
        }
    }
    PlaceTwips(NewChartView(page, QStringLiteral("ecGraph3")), 3300, 60, 13000, 6000);
}

}  // namespace kestrel
