#pragma once
// Form2, the exit confirmation: the only way the program ends. OK is handed
// to the program (which saves the window placement and quits); Cancel only
// closes the window.

#include <QDialog>

class QToolButton;

#include <cstdint>

namespace kestrel {

class ExitWindow : public QDialog {
    Q_OBJECT
public:
    static constexpr int kTitleBands = 100;

    explicit ExitWindow(int16_t languageIndex);

    // Colour of title band i (0 at the top): white, then 2 lower per band.
    static QColor BandColour(int band);

signals:
    void exitConfirmed();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildTitle(int16_t languageIndex);
    void BuildButtons(int16_t languageIndex);

    QToolButton* ok_ = nullptr;
};

}  // namespace kestrel
