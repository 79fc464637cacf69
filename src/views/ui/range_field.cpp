#include "views/ui/range_field.h"

#include <QKeyEvent>

namespace kestrel {

bool IsRefusedRangeKey(const QKeyEvent& event)
{
    // Delete and the cursor keys type no character, whatever text a
    // platform attaches to them.
    if (event.key() == Qt::Key_Backspace || event.key() == Qt::Key_Delete)
        return false;
    const QString text = event.text();
    if (text.isEmpty())
        return false;
    return !(text.size() == 1 && text[0] >= u'0' && text[0] <= u'9');
}

RangeField::RangeField(const QString& name, QWidget* parent) : QLineEdit(QStringLiteral("0"), parent)
{
    setObjectName(name);
    SetTooManyColours(false);
}

void RangeField::SetTooManyColours(bool tooMany)
{
    QPalette colours = palette();
    colours.setColor(QPalette::Base, tooMany ? QColor(255, 0, 0) : QColor(Qt::white));
    colours.setColor(QPalette::Text, tooMany ? QColor(Qt::white) : QColor(Qt::black));
    setPalette(colours);
}

void RangeField::keyPressEvent(QKeyEvent* event)
{
    if (IsRefusedRangeKey(*event)) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void RangeField::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    raise();
    // After the click that gave the focus has placed the cursor.
    QMetaObject::invokeMethod(this, &QLineEdit::selectAll, Qt::QueuedConnection);
}

}  // namespace kestrel
