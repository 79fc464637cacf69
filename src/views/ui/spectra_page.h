#pragma once
// The contents of the spectra tab (Picture3(2)): the list of stored spectra
// List1 with its tick boxes and pop-up menu (m1 tick all, m2 untick all,
// m3 show), the buttons jcbutton2(0..3) (show ticked, show the probe's
// current spectrum, next, previous) and the spectrum chart ecGraph3.

#include "views/spectrum_list.h"

#include <QModelIndex>
#include <QWidget>

class QLabel;
class QListView;
class QMenu;
class QToolButton;

namespace kestrel {

class ProbeLink;
class SpectrumChartView;

class SpectraPage : public QWidget {
    Q_OBJECT
public:
    // The live spectrum is read from the probe through link; the list's
    // spectra come from the current probe's database.
    SpectraPage(ProbeLink& link, const DataDirectory& dataDirectory, SpectrumListModel& list,
                QWidget* parent = nullptr);

    SpectrumChartView* Chart() const { return chart_; }
    QListView* List() const { return list_; }

public slots:
    // The stored spectra of the current probe into List1, none ticked.
    SpectrumListResult LoadSpectrumList();
    void ClearList();
    // jcbutton2(0) and the menu's m3.
    void ShowSelectedSpectra();
    // jcbutton2(1): reads the spectrum the probe is accumulating, then draws it.
    void ShowCurrentSpectrum();
    void ReadCurrentSpectrum();
    // jcbutton2(2) / jcbutton2(3): the line below / above the current one
    // alone, ticked and drawn; at the ends the same line again.
    void ShowNextSpectrum();
    void ShowPreviousSpectrum();
    // m1 and m2.
    void TickAllSpectra();
    void UntickAllSpectra();
    void ResetSpectrumChart();
    void RetranslateUi();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildList();
    void BuildMenu();
    void BuildButtons();
    void StepTo(int step);
    QModelIndex CurrentLine() const;
    void NoCurrentLine();

    ProbeLink& link_;
    ApplicationState& state_;
    Frontend& frontend_;
    const DataDirectory& dataDirectory_;
    SpectrumListModel& model_;
    QLabel* caption_ = nullptr;
    QListView* list_ = nullptr;
    QMenu* menu_ = nullptr;
    QList<QToolButton*> buttons_;
    SpectrumChartView* chart_ = nullptr;
};

// Which spectrum "show current" asks for: one past the stored ones on the
// models that ask for it by number, block 0 on the others. Sets
// SpectrumNumber and BlockNumber.
void ChooseCurrentSpectrum(ApplicationState& state);

}  // namespace kestrel
