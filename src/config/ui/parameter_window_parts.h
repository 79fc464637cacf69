#pragma once
// What the service and measurement parameters windows share: the kind of
// window they are, the input rules of their number fields and their three
// picture buttons.

#include "widgets/icons.h"

#include <QString>

class QDialog;
class QLineEdit;
class QRadioButton;
class QToolButton;
class QWidget;

namespace kestrel {

enum class WindowLayer { Normal, Topmost };

// A fixed-size tool window with a close box but no minimise or maximise
// button, kept out of the task bar, centred on the screen and deleted when
// it closes.
void MakeParameterWindow(QDialog* window, const QString& name, const QString& caption, double widthTwips,
                         double heightTwips, WindowLayer layer);

// A right-aligned text field; maxLength 0 leaves its length unlimited.
QLineEdit* ParameterField(QWidget* parent, const QString& name, int maxLength);
// Digits and Backspace only, and the whole text selected when the field
// gets the focus, so a new number simply replaces the old one.
void ApplyNumberKeyRules(QLineEdit* field);
// Light grey background, black text.
void PaintFieldGrey(QLineEdit* field);

// jcbutton3(index): a picture with its caption beside it.
QToolButton* ParameterButton(QWidget* parent, int index, Picture picture, const QString& caption,
                             const QString& toolTip);

// Sets both options; with neither checked, neither is shown selected.
void ShowOptionPair(QRadioButton* first, QRadioButton* second, bool firstChecked, bool secondChecked);

}  // namespace kestrel
