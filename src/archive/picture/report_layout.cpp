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

// What was being written goes on in its own font and colour.
void ReportLayout::NewPage()
{
    const QFont font = painter_.font();
    const QPen pen = painter_.pen();
    writer_.newPage();
    ++page_;
    DrawHeader();
    painter_.setFont(font);
    painter_.setPen(pen);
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
        if (FlowsOn(height)) {
            Flow(row.value, valueX, valueWidth, [&] {
                painter_.drawText(QRectF(kMargin, y, labelWidth, 400), Qt::TextWordWrap, row.label);
            });
            y += 1;
            continue;
        }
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
    painter_.setPen(colour);
    if (FlowsOn(used.height() + 4)) {
        Flow(text, kMargin, kTextWidth, [] {});
        painter_.setPen(Qt::black);
        y += 4;
        return;
    }
    Need(used.height() + 4);
    painter_.drawText(QRectF(kMargin, y, kTextWidth, used.height() + 2), Qt::TextWordWrap, text);
    painter_.setPen(Qt::black);
    y += used.height() + 4;
}

// A text taller than a third of a page that does not fit where it stands
// flows on from here across pages, rather than leaving this one half empty
// or running off its foot.
bool ReportLayout::FlowsOn(double height) const
{
    return y + height > kPageHeight - kMargin && height > (kPageHeight - 2 * kMargin) / 3;
}

// How much of `text` (up to a break between words or lines) fits a box
// `width` wide and `height` high in the current font; 0 when no word does.
qsizetype ReportLayout::FittingLength(const QString& text, double width, double height)
{
    QVector<qsizetype> breaks;
    for (qsizetype i = 1; i < text.size(); ++i) {
        if (text[i].isSpace() && !text[i - 1].isSpace())
            breaks.append(i);
    }
    breaks.append(text.size());
    qsizetype low = 0, high = breaks.size();  // breaks[low - 1] fits, breaks[high] does not
    while (low < high) {
        const qsizetype middle = (low + high) / 2;
        const QString part = text.left(breaks[middle]);
        if (painter_.boundingRect(QRectF(0, 0, width, 400), Qt::TextWordWrap, part).height() <= height)
            low = middle + 1;
        else
            high = middle;
    }
    return low == 0 ? 0 : breaks[low - 1];
}

// Draws `text` in a column from `x`, as many lines on each page as it holds;
// `onEachPage` draws what stands beside the column's top on every page.
void ReportLayout::Flow(QString text, double x, double width, const std::function<void()>& onEachPage)
{
    const double bottom = kPageHeight - kMargin;
    while (!text.isEmpty()) {
        const bool atTop = y <= kMargin + kHeaderHeight;
        qsizetype length = FittingLength(text, width, bottom - y);
        if (length == 0 && !atTop) {
            NewPage();
            continue;
        }
        if (length == 0) {  // a word taller than a page: it goes whole, as drawText lays it
            const qsizetype space = text.indexOf(u' ');
            length = space > 0 ? space : text.size();
        }
        const QString part = text.left(length);
        const double height = painter_.boundingRect(QRectF(x, y, width, 400), Qt::TextWordWrap, part).height();
        onEachPage();
        painter_.drawText(QRectF(x, y, width, height + 1), Qt::TextWordWrap, part);
        y += height;
        while (length < text.size() && text[length].isSpace())
            ++length;
        text = text.mid(length);
        if (!text.isEmpty())
            NewPage();
    }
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

// Cells wrapped in their columns; returns the row's height.
double ReportLayout::DrawWrappedCells(const QStringList& cells, const QVector<double>& widths, double x, double size,
                                      bool bold)
{
    Font(size, bold);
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

double ReportLayout::CellsHeight(const QStringList& cells, const QVector<double>& widths, double size)
{
    Font(size, false);
    double height = size + 4;
    for (qsizetype c = 0; c < widths.size(); ++c)
        height = std::max(height,
                          painter_.boundingRect(QRectF(0, 0, widths[c], 400), Qt::TextWordWrap, cells.value(c)).height() + 2);
    return height;
}

void ReportLayout::Table(const QStringList& header, const QVector<QStringList>& rows, double size)
{
    QVector<double> widths = ColumnWidths(header, rows, size);
    double others = 0;
    for (qsizetype c = 1; c < widths.size(); ++c)
        others += widths[c] + kColumnGap;
    // The first column (a name) gives way when the figures need the room:
    // its names wrap there, whole.
    widths[0] = std::min(widths[0], std::max(40.0, kTextWidth - others));
    const double rowHeight = size + 4;
    Need(4 * rowHeight);
    y += DrawWrappedCells(header, widths, kMargin, size, true);
    for (const QStringList& row : rows) {
        Need(CellsHeight(row, widths, size));
        y += DrawWrappedCells(row, widths, kMargin, size, false);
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
            y += DrawWrappedCells(header, widths, x, size, true);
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
    // A long name wraps under its line; the block is as tall as its tallest field.
    double labelHeight = 2 * kRowHeight;
    for (const QString& label : labels)
        labelHeight = std::max(
            labelHeight, painter_.boundingRect(QRectF(0, 0, fieldWidth, 400), Qt::TextWordWrap, label).height());
    Need(2 * kRowHeight + labelHeight + 4);
    y += 2 * kRowHeight;
    double x = kMargin;
    for (const QString& label : labels) {
        painter_.drawLine(QPointF(x, y), QPointF(x + fieldWidth, y));
        painter_.drawText(QRectF(x, y + 2, fieldWidth, labelHeight + 1), Qt::TextWordWrap, label);
        x += fieldWidth + kColumnGap;
    }
    y += labelHeight + 4;
}

}  // namespace kestrel::picture
