// The tab strip of Form5 and the frames of its data, chart and spectra pages.
#include "desktop/main_window.h"
#include "widgets/named_widgets.h"
#include "widgets/twips.h"

#include <QChart>
#include <QChartView>
#include <QTabWidget>
#include <QVBoxLayout>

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
    // Handing the chart over at construction: setChart() on a view that made
    // its own would release that first chart to nobody.
    auto* view = Named<QChartView>(parent, name, new QChart());
    view->setRenderHint(QPainter::Antialiasing);
    return view;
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
    // The lasting archive's tab, beside the four of the working copy.
    tabs_->addTab(Named<QWidget>(tabs_, QStringLiteral("ArchiveTab")), QStringLiteral("&Archiv"));
    BuildChartPage(tabs_->widget(1));
    BuildSettingsPage(tabs_->widget(3));
}

// The history, chart and spectra views are made by the program, which owns
// the data they show, and put into their pages with EmbedPage. Only ecGraph2,
// the hidden second chart, belongs to the window itself.
void MainWindow::BuildChartPage(QWidget* page)
{
    NewChartView(page, QStringLiteral("ecGraph2"))->hide();
}

void MainWindow::EmbedPage(int index, QWidget* content)
{
    QWidget* page = tabs_->widget(index);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(content);
}

}  // namespace kestrel
