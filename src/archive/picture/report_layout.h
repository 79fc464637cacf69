#pragma once
// Lays text out down A4 pages: a header on every page with the report's
// identifier and "page N of M", label-value rows whose label column is as
// wide as its longest label, wrapped paragraphs and measured tables, so no
// label runs into its value and no column into the next in any language.

#include <QColor>
#include <QPainter>
#include <QPdfWriter>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

namespace kestrel::picture {

// A4 in points, the unit every position is in.
constexpr double kPageWidth = 595.28, kPageHeight = 841.89, kMargin = 48;
constexpr double kBodySize = 9.5, kRowHeight = 13;
constexpr double kTextWidth = kPageWidth - 2 * kMargin;

struct LabelledValue {
    QString label, value;
};

class ReportLayout {
public:
    // `header(page)` is the text left in the header; the right side is
    // `pageText` with %1 the page and %2 the page count (0 while unknown).
    // `labelWidth`: the label column of every row, so that the sections line
    // up (a first pass over the report finds it: WidestLabel()).
    ReportLayout(QPainter& painter, QPdfWriter& writer, QString headerLeft, QString pageText, int pageCount,
                 double labelWidth = 0);

    int Pages() const { return page_; }
    double WidestLabel() const { return widestLabel_; }
    double y = 0;

    void NewPage();
    void Need(double height);
    void Space(double points) { y += points; }
    void Title(const QString& text, const QString& right);
    void Heading(const QString& text);
    void Rows(const QVector<LabelledValue>& rows);
    void Paragraph(const QString& text, bool bold = false, const QColor& colour = Qt::black);
    // Columns as wide as their widest cell; the first column's cells wrap
    // when the others leave it too little room.
    void Table(const QStringList& header, const QVector<QStringList>& rows, double size = 8.5);
    // A long narrow table in as many blocks side by side as the width
    // holds, flowing from page to page.
    void BlockTable(const QStringList& header, const QVector<QStringList>& rows, double size = 8.5);
    // A grid of short figures: the first column as wide as its widest cell,
    // the others sharing the rest of the line equally; the header is
    // repeated on every page it continues on.
    void Grid(const QStringList& header, const QVector<QStringList>& rows, double size = 7);
    // Fields with a line to write on (a signature block).
    void SignatureLines(const QStringList& labels);
    QPainter& Painter() { return painter_; }

private:
    bool FlowsOn(double height) const;
    qsizetype FittingLength(const QString& text, double width, double height);
    void Flow(QString text, double x, double width, const std::function<void()>& onEachPage);
    void Font(double size, bool bold);
    double Width(const QString& text);
    QVector<double> ColumnWidths(const QStringList& header, const QVector<QStringList>& rows, double size);
    void DrawCells(const QStringList& cells, const QVector<double>& widths, double x, double size, bool bold);
    double DrawWrappedCells(const QStringList& cells, const QVector<double>& widths, double x, double size, bool bold);
    double CellsHeight(const QStringList& cells, const QVector<double>& widths, double size);
    QString Elided(QString text, double width);
    void DrawHeader();

    QPainter& painter_;
    QPdfWriter& writer_;
    QString headerLeft_, pageText_;
    int pageCount_;
    int page_ = 1;
    double labelWidth_ = 0;
    double widestLabel_ = 0;
};

}  // namespace kestrel::picture
