#pragma once
// The archive tab: the archived probes, a date range, the chart of the range
// thinned to the pixels it has, the report's figures, and the CSV export,
// report, image, import and deletion of a range.

#include "archive/archive.h"
#include "archive/picture/drawing.h"
#include "widgets/user_dialogs.h"

#include <QTimer>
#include <QWidget>

class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QTableWidget;

namespace kestrel {

class DrawingView;

class ArchivePage : public QWidget {
    Q_OBJECT
public:
    ArchivePage(QString archivePath, UserDialogs& dialogs, int language, QWidget* parent = nullptr);

    // Reads the list of probes again (after a download, when the tab is shown).
    void Reload();
    void SetLanguage(int language);

    // What the tab shows, for the buttons and for tests.
    QString SelectedSerial() const;
    archive::TimeRange ShownRange() const;
    const picture::Drawing& Chart() const;

private:
    void BuildControls();
    QWidget* BuildSummary();
    void FitProbeListHeight();
    QWidget* BuildRangeRow();
    QWidget* BuildButtonRow();
    void Label();
    bool OpenArchive();
    void ProbeChosen();
    void RangeChanged();
    void Refresh();
    void DrawChart();
    void ShowSummary();
    void ExportCsv();
    void SaveReport();
    void SaveImage();
    void ImportWorkingCopies();
    // The measurements of the probe chosen, new ones from the range shown.
    void OpenMeasurements();
    void ImportWorkingCopy(const QString& path);
    void ImportExportFile(const QString& path);
    static bool IsReadableWorkingCopy(const QString& path);
    void SayArchiveCannotStore();
    void DeleteRange();
    bool MeasuredItemsMayGo(const QString& serial, const archive::TimeRange& range);
    void Say(const QString& text);
    QString DataFolder() const;
    QString ProposedPath(FileKind kind, const QString& suffix) const;
    double ReferenceBqPerM3() const;

    QString archivePath_;
    UserDialogs& dialogs_;
    int language_;
    archive::Archive archive_;
    QTableWidget* probes_ = nullptr;
    QDateEdit* from_ = nullptr;
    QDateEdit* to_ = nullptr;
    QComboBox* method_ = nullptr;
    QComboBox* reference_ = nullptr;
    QComboBox* unit_ = nullptr;
    QLabel* fromLabel_ = nullptr;
    QLabel* toLabel_ = nullptr;
    QLabel* methodLabel_ = nullptr;
    QLabel* referenceLabel_ = nullptr;
    QLabel* unitLabel_ = nullptr;
    DrawingView* chart_ = nullptr;
    QLabel* summary_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* csv_ = nullptr;
    QPushButton* report_ = nullptr;
    QPushButton* image_ = nullptr;
    QPushButton* import_ = nullptr;
    QPushButton* measurements_ = nullptr;
    QPushButton* delete_ = nullptr;
    QTimer redraw_;
    QTimer summaryDue_;
};

}  // namespace kestrel
