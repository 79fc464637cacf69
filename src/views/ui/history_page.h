#pragma once
// The contents of the data tab (Picture3(0)): the record range From
// (Text2(0)) and To (Text2(1)) with their labels, the "Show data" button
// jcbutton1(5) and the history grid Grid1. The page fills its parent's
// area; the grid takes what is left below the fields.

#include "views/record_history.h"

#include <QWidget>

class QLabel;
class QToolButton;

namespace kestrel {

class DataDirectory;
class Frontend;
class HistoryGrid;
class RangeField;

class HistoryPage : public QWidget {
    Q_OBJECT
public:
    HistoryPage(ApplicationState& state, Frontend& frontend, const DataDirectory& dataDirectory,
                RecordHistoryModel& history, QWidget* parent = nullptr);

    HistoryGrid* Grid() const { return grid_; }
    RangeField* FromField() const { return from_; }
    RangeField* ToField() const { return to_; }

public slots:
    // The records of the typed range into the grid; the fields then show 1
    // and the number found (0 and 0 for none, 1 and 20000 in white on red
    // for too many). Emits historyLoaded for the chart.
    HistoryResult ShowRecordHistory();
    // The fields as state.HistoryFromText / HistoryToText hold them (the
    // download writes the number of records read into the To field).
    void SyncRangeFields();
    // The grid keeps only its header row.
    void ClearGrid();
    // Captions and tooltips in state.LanguageIndex.
    void RetranslateUi();
    // The measurement report of the records shown (the current probe, the
    // times of the first and last row) from the lasting archive.
    bool WriteReport(const QString& path, QString* error);

signals:
    // jcbutton1(5) was pressed.
    void showDataClicked();
    // The rows the history chart is to draw (DrawHistoryChart's N): the
    // records found, or 1 for the empty row of a range without records.
    void historyLoaded(int chartRows);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildRangeFields();
    void AskAndWriteReport();
    QString ProposedReportPath() const;

    ApplicationState& state_;
    Frontend& frontend_;
    const DataDirectory& dataDirectory_;
    RecordHistoryModel& history_;
    QLabel* fromLabel_ = nullptr;
    QLabel* toLabel_ = nullptr;
    RangeField* from_ = nullptr;
    RangeField* to_ = nullptr;
    QToolButton* showData_ = nullptr;
    QToolButton* report_ = nullptr;
    HistoryGrid* grid_ = nullptr;
};

}  // namespace kestrel
