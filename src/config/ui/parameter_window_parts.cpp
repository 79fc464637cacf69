#include "config/ui/parameter_window_parts.h"

#include "config/number_fields.h"
#include "widgets/named_widgets.h"
#include "widgets/twips.h"

#include <QDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QScreen>

namespace kestrel {

namespace {

const QColor kFieldGrey(220, 220, 220);

class NumberKeyRules : public QObject {
public:
    explicit NumberKeyRules(QLineEdit* field) : QObject(field), field_(field) { field->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress)
            return IsRefusedKey(*static_cast<QKeyEvent*>(event));
        if (event->type() == QEvent::FocusIn)
            // After the click that gave the focus has placed the cursor.
            QMetaObject::invokeMethod(field_, &QLineEdit::selectAll, Qt::QueuedConnection);
        return false;
    }

private:
    // Keys that type no character keep working: cursor keys and Delete in
    // the field, Tab, Enter and Escape in the window.
    static bool IsRefusedKey(const QKeyEvent& event)
    {
        if (event.key() == Qt::Key_Backspace || event.key() == Qt::Key_Delete)
            return false;
        const QString text = event.text();
        if (text.size() == 1 && !text[0].isPrint())
            return false;
        return !text.isEmpty() && !(text.size() == 1 && IsNumberFieldKey(text[0]));
    }

    QLineEdit* field_;
};

void CentreOnScreen(QWidget* window)
{
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        window->move(screen->availableGeometry().center() - window->rect().center());
}

}  // namespace

void MakeParameterWindow(QDialog* window, const QString& name, const QString& caption, double widthTwips,
                         double heightTwips, WindowLayer layer)
{
    Qt::WindowFlags flags = Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    if (layer == WindowLayer::Topmost)
        flags |= Qt::WindowStaysOnTopHint;
    window->setWindowFlags(flags);
    window->setObjectName(name);
    window->setWindowTitle(caption);
    window->setAttribute(Qt::WA_DeleteOnClose);
    const TwipScale scale = TwipScale::Of(window);
    window->setFixedSize(scale.X(widthTwips), scale.Y(heightTwips));
    CentreOnScreen(window);
}

QLineEdit* ParameterField(QWidget* parent, const QString& name, int maxLength)
{
    auto* field = Named<QLineEdit>(parent, name);
    field->setAlignment(Qt::AlignRight);
    if (maxLength > 0)
        field->setMaxLength(maxLength);
    return field;
}

void ApplyNumberKeyRules(QLineEdit* field)
{
    new NumberKeyRules(field);
}

void PaintFieldGrey(QLineEdit* field)
{
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, kFieldGrey);
    palette.setColor(QPalette::Text, Qt::black);
    field->setPalette(palette);
}

QToolButton* ParameterButton(QWidget* parent, int index, Picture picture, const QString& caption,
                             const QString& toolTip)
{
    QToolButton* button = CaptionButton(parent, Indexed("jcbutton3", index), caption);
    button->setIcon(PictureIcon(picture));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setToolTip(toolTip);
    return button;
}

void ShowOptionPair(QRadioButton* first, QRadioButton* second, bool firstChecked, bool secondChecked)
{
    // Exclusive buttons refuse to leave both unchecked.
    first->setAutoExclusive(false);
    second->setAutoExclusive(false);
    first->setChecked(firstChecked);
    second->setChecked(secondChecked && !firstChecked);
    first->setAutoExclusive(true);
    second->setAutoExclusive(true);
}

}  // namespace kestrel
