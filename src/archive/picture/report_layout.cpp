#include "archive/picture/report_layout.h"

#include "archive/picture/drawing.h"

#include <QFontMetricsF>

#include <algorithm>

namespace kestrel::picture {

namespace {

constexpr double kHeaderHeight = 22;
constexpr double kColumnGap = 12;
const QColor kHeaderColour(0x55, 0x55, 0x55);

}  // namespace

ReportLayout::ReportLayout(QPainter& painter, QPdfWriter& writer, QString headerLeft, QString pageText, int pageCount,
                           double labelWidth)
    : painter_(painter), writer_(writer), headerLeft_(std::move(headerLeft)), pageText_(std::move(pageText)),
      pageCount_(pageCount), labelWidth_(labelWidth)
{
    DrawHeader();
}

void ReportLayout::Font(double size, bool bold)
{
    painter_.setFont(PictureFont(size, bold));
}

double ReportLayout::Width(const QString& text)
{
    return painter_.boundingRect(QRectF(0, 0, 10000, 100), Qt::AlignLeft, text).width();
}

QString ReportLayout::Elided(QString text, double width)
{
    if (Width(text) <= width)
        return text;
    while (!text.isEmpty() && Width(text + u'…') > width)
        text.chop(1);
    return text + u'…';
}

void ReportLayout::DrawHeader()
{
    Font(7.5, false);
    painter_.setPen(kHeaderColour);
    const double base = kMargin - 14;
    painter_.drawText(QPointF(kMargin, base), headerLeft_);
    const QString page = pageText_.arg(page_).arg(pageCount_ > 0 ? QString::number(pageCount_) : QStringLiteral("?"));
    painter_.drawText(QPointF(kPageWidth - kMargin - Width(page), base), page);
    painter_.drawLine(QPointF(kMargin, base + 4), QPointF(kPageWidth - kMargin, base + 4));
    painter_.setPen(Qt::black);
    y = kMargin + kHeaderHeight - 14;
}

void ReportLayout::NewPage()
{
    writer_.newPage();
    ++page_;
    DrawHeader();
}

void ReportLayout::Need(double height)
{
    if (y + height > kPageHeight - kMargin)
        NewPage();
}

void ReportLayout::Title(const QString& text, const QString& right)
{
    Font(8, false);
    const double rightWidth = Width(right);
    Font(15, true);
    const QRectF box(kMargin, y, kTextWidth - rightWidth - kColumnGap, 60);
    const QRectF used = painter_.boundingRect(box, Qt::TextWordWrap, text);
    painter_.drawText(box, Qt::TextWordWrap, text);
    Font(8, false);
    painter_.drawText(QPointF(kPageWidth - kMargin - rightWidth, y + 12), right);
    y += used.height() + 6;
}

void ReportLayout::Heading(const QString& text)
{
    Need(3 * kRowHeight);
    y += 6;
    Font(11.5, true);
    const QRectF box(kMargin, y, kTextWidth, 200);
    const QRectF used = painter_.boundingRect(box, Qt::TextWordWrap, text);
    painter_.drawText(QRectF(kMargin, y, kTextWidth, used.height() + 1), Qt::TextWordWrap, text);
    y += std::max(used.height(), kRowHeight) + 4;
}

void ReportLayout::Rows(const QVector<LabelledValue>& rows)
{
    Font(kBodySize, false);
    double labelWidth = 0;
    for (const LabelledValue& row : rows)
        labelWidth = std::max(labelWidth, Width(row.label));
    // A label never takes more than 55 % of the line; a longer one wraps.
    labelWidth = std::min(labelWidth, 0.55 * kTextWidth);
    widestLabel_ = std::max(widestLabel_, labelWidth);
    labelWidth = std::max(labelWidth, labelWidth_);
    const double valueX = kMargin + labelWidth + kColumnGap;
    const double valueWidth = kPageWidth - kMargin - valueX;
    for (const LabelledValue& row : rows) {
        const QRectF labelBox(kMargin, y, labelWidth, 400);
        const QRectF valueBox(valueX, y, valueWidth, 400);
        const double height = std::max(painter_.boundingRect(labelBox, Qt::TextWordWrap, row.label).height(),
                                       painter_.boundingRect(valueBox, Qt::TextWordWrap, row.value).height());
        Need(height);
        painter_.drawText(QRectF(kMargin, y, labelWidth, height + 1), Qt::TextWordWrap, row.label);
        painter_.drawText(QRectF(valueX, y, valueWidth, height + 1), Qt::TextWordWrap, row.value);
        y += std::max(height, kRowHeight - 1) + 1;
    }
}

void ReportLayout::Paragraph(const QString& text, bool bold, const QColor& colour)
{
    Font(kBodySize, bold);
    const QRectF box(kMargin, y, kTextWidth, 400);
    const QRectF used = painter_.boundingRect(box, Qt::TextWordWrap, text);
    Need(used.height() + 4);
    painter_.setPen(colour);
    painter_.drawText(QRectF(kMargin, y, kTextWidth, used.height() + 2), Qt::TextWordWrap, text);
    painter_.setPen(Qt::black);
    y += used.height() + 4;
}

// As wide as the widest cell; a header wider than that wraps at its words.
QVector<double> ReportLayout::ColumnWidths(const QStringList& header, const QVector<QStringList>& rows, double size)
{
    QVector<double> widths(header.size(), 0);
    Font(size, false);
    for (const QStringList& row : rows) {
        for (qsizetype c = 0; c < widths.size() && c < row.size(); ++c)
            widths[c] = std::max(widths[c], Width(row[c]));
    }
    Font(size, true);
    for (qsizetype c = 0; c < header.size(); ++c) {
        double longestWord = 0;
        for (const QString& word : header[c].split(u' '))
            longestWord = std::max(longestWord, Width(word));
        widths[c] = std::max(widths[c], std::min(Width(header[c]), std::max(longestWord, 60.0)));
    }
    for (double& w : widths)
        w += 1;  // what measures as fitting must not wrap when drawn
    return widths;
}

void ReportLayout::DrawCells(const QStringList& cells, const QVector<double>& widths, double x, double size, bool bold)
{
    Font(size, bold);
    for (qsizetype c = 0; c < widths.size(); ++c) {
        painter_.drawText(QPointF(x, y + size + 1), Elided(cells.value(c), widths[c]));
        x += widths[c] + kColumnGap;
    }
}

// Header cells wrapped in their columns; returns the row's height.
double ReportLayout::DrawHeaderCells(const QStringList& cells, const QVector<double>& widths, double x, double size)
{
    Font(size, true);
    double height = size + 4;
    for (qsizetype c = 0; c < widths.size(); ++c) {
        const QRectF box(x, y, widths[c], 200);
        const QRectF used = painter_.boundingRect(box, Qt::TextWordWrap, cells.value(c));
        painter_.drawText(QRectF(x, y, widths[c], used.height() + 1), Qt::TextWordWrap, cells.value(c));
        height = std::max(height, used.height() + 2);
        x += widths[c] + kColumnGap;
    }
    return height;
}

void ReportLayout::Table(const QStringList& header, const QVector<QStringList>& rows, double size)
{
    QVector<double> widths = ColumnWidths(header, rows, size);
    double others = 0;
    for (qsizetype c = 1; c < widths.size(); ++c)
        others += widths[c] + kColumnGap;
    // The first column (a name) gives way, elided, when the figures need the room.
    widths[0] = std::min(widths[0], std::max(40.0, kTextWidth - others));
    const double rowHeight = size + 4;
    Need(4 * rowHeight);
    y += DrawHeaderCells(header, widths, kMargin, size);
    for (const QStringList& row : rows) {
        Need(rowHeight);
        DrawCells(row, widths, kMargin, size, false);
        y += rowHeight;
    }
}

void ReportLayout::BlockTable(const QStringList& header, const QVector<QStringList>& rows, double size)
{
    const QVector<double> widths = ColumnWidths(header, rows, size);
    double blockWidth = 0;
    for (double w : widths)
        blockWidth += w + kColumnGap;
    const double blockGap = 2 * kColumnGap;
    const int blocks = std::clamp(int((kTextWidth + blockGap) / (blockWidth + blockGap)), 1, 3);
    const double rowHeight = size + 4;
    qsizetype next = 0;
    while (next < rows.size()) {
        Need(3 * rowHeight);
        const int rowsHere = int((kPageHeight - kMargin - y) / rowHeight) - 1;
        const qsizetype perBlock = std::min<qsizetype>(rowsHere, (rows.size() - next + blocks - 1) / blocks);
        const double top = y;
        double bottom = y;
        for (int b = 0; b < blocks && next < rows.size(); ++b) {
            const double x = kMargin + b * (blockWidth + blockGap);
            y = top;
            y += DrawHeaderCells(header, widths, x, size);
            for (qsizetype i = 0; i < perBlock && next < rows.size(); ++i, ++next) {
                DrawCells(rows[next], widths, x, size, false);
                y += rowHeight;
            }
            bottom = std::max(bottom, y);
        }
        y = bottom;
        if (next < rows.size())
            NewPage();
    }
}

void ReportLayout::Grid(const QStringList& header, const QVector<QStringList>& rows, double size)
{
    constexpr double gap = 4;
    Font(size, false);
    double first = 0;
    for (const QStringList& row : rows)
        first = std::max(first, Width(row.value(0)));
    Font(size, true);
    first = std::max(first, Width(header.value(0))) + 1;
    const qsizetype cells = std::max<qsizetype>(1, header.size() - 1);
    const double cell = (kTextWidth - first - gap) / cells;
    const double rowHeight = size + 4;
    auto draw = [&](const QStringList& row, bool bold) {
        Font(size, bold);
        painter_.drawText(QPointF(kMargin, y + size + 1), Elided(row.value(0), first));
        for (qsizetype c = 1; c < row.size() && c <= cells; ++c)
            painter_.drawText(QPointF(kMargin + first + gap + (c - 1) * cell, y + size + 1), Elided(row[c], cell - gap));
        y += rowHeight;
    };
    Need(3 * rowHeight);
    draw(header, true);
    for (const QStringList& row : rows) {
        if (y + rowHeight > kPageHeight - kMargin) {
            NewPage();
            draw(header, true);
        }
        draw(row, false);
    }
}

void ReportLayout::SignatureLines(const QStringList& labels)
{
    Font(kBodySize, false);
    const double fieldWidth = (kTextWidth - kColumnGap * (labels.size() - 1)) / std::max<qsizetype>(1, labels.size());
    Need(3 * kRowHeight);
    y += 2 * kRowHeight;
    double x = kMargin;
    for (const QString& label : labels) {
        painter_.drawLine(QPointF(x, y), QPointF(x + fieldWidth, y));
        painter_.drawText(QRectF(x, y + 2, fieldWidth, kRowHeight * 2), Qt::TextWordWrap, label);
        x += fieldWidth + kColumnGap;
    }
    y += 2 * kRowHeight + 4;
}

}  // namespace kestrel::picture
