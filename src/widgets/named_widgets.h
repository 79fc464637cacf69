#pragma once
// Every control carries its name as its objectName, an element of a control
// array as "Name(i)", so that code and tests find it with findChild.

#include "widgets/icons.h"

#include <QString>
#include <QToolButton>
#include <QWidget>

namespace kestrel {

inline QString Indexed(const char* name, int index)
{
    return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(index);
}

template <class W, class... Args>
W* Named(QWidget* parent, const QString& name, Args&&... args)
{
    auto* widget = new W(std::forward<Args>(args)..., parent);
    widget->setObjectName(name);
    return widget;
}

// A multistyle button: a picture or a short caption, and a tooltip.
QToolButton* PictureButton(QWidget* parent, const QString& name, Picture picture);
QToolButton* CaptionButton(QWidget* parent, const QString& name, const QString& caption);

// Finds a named control of a window; null when there is none.
template <class W = QWidget>
W* Control(const QWidget* window, const QString& name)
{
    return window ? window->findChild<W*>(name) : nullptr;
}

}  // namespace kestrel
