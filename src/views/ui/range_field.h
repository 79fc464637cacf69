#pragma once
// Text2(0) and Text2(1), the From and To fields of the record history: they
// take digits and Backspace only, and select their whole text when they
// get the focus, so that a new number simply replaces the old one.

#include <QLineEdit>

namespace kestrel {

class RangeField : public QLineEdit {
    Q_OBJECT
public:
    explicit RangeField(const QString& name, QWidget* parent = nullptr);

    // Black on white, or white on light red when the range held too many records.
    void SetTooManyColours(bool tooMany);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
};

// A key that types a character other than a digit or Backspace.
bool IsRefusedRangeKey(const QKeyEvent& event);

}  // namespace kestrel
