#include "views/ui/chart_image_saver.h"

#include "widgets/user_dialogs.h"

#include "archive/report_texts.h"
#include "shell/application_state.h"
#include "shell/text_helpers.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QWidget>

namespace kestrel {

ChartImageSaver::ChartImageSaver(QWidget* chart, const ApplicationState& state, std::function<picture::Drawing()> draw)
    : QObject(chart), chart_(chart), state_(state), draw_(std::move(draw))
{
    chart->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(chart, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu* menu = MakeMenu(chart_);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(chart_->mapToGlobal(at));
    });
}

QMenu* ChartImageSaver::MakeMenu(QWidget* parent) const
{
    auto* menu = new QMenu(parent);
    QAction* save = menu->addAction(archive::ReportText(archive::TextId::SaveImage, state_.LanguageIndex));
    save->setObjectName(QStringLiteral("SaveImageAction"));
    connect(save, &QAction::triggered, const_cast<ChartImageSaver*>(this), &ChartImageSaver::AskAndSave);
    return menu;
}

bool ChartImageSaver::Save(const QString& path, QString* error) const
{
    return picture::SaveDrawing(draw_(), path, error, 2);
}

void ChartImageSaver::AskAndSave()
{
    QString filter;
    const QString proposed = FolderFor(FileKind::Image, QDir::homePath()) + u'/'
        + QString::fromLatin1(TrimTrailingNuls(state_.ProbeSerial)).trimmed() + QStringLiteral(".png");
    QString path = QFileDialog::getSaveFileName(
        chart_, archive::ReportText(archive::TextId::SaveImage, state_.LanguageIndex), proposed,
        QStringLiteral("PNG (*.png);;SVG (*.svg);;PDF (*.pdf)"), &filter);
    RememberFolder(FileKind::Image, path);
    // A name typed without a suffix takes the type chosen in the dialog.
    if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty())
        path += u'.' + filter.left(3).toLower();
    QString error;
    if (!path.isEmpty() && !Save(path, &error))
        QMessageBox::warning(chart_, QStringLiteral("kestrelGAUGE"), error);
}

}  // namespace kestrel
