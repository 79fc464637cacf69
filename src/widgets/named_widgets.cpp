#include "widgets/named_widgets.h"

namespace kestrel {

QToolButton* PictureButton(QWidget* parent, const QString& name, Picture picture)
{
    auto* button = Named<QToolButton>(parent, name);
    button->setIcon(PictureIcon(picture));
    button->setIconSize(QSize(32, 32));
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    return button;
}

QToolButton* CaptionButton(QWidget* parent, const QString& name, const QString& caption)
{
    auto* button = Named<QToolButton>(parent, name);
    button->setText(caption);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return button;
}

}  // namespace kestrel
