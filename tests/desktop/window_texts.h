#pragma once
// Checks a window's texts the way a translation breaks them: a caption
// wider or taller than the room its control gives it (measured with the
// control's own font), and two controls answering the same Alt letter.

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabWidget>
#include <QTextDocument>
#include <QToolButton>

#include <algorithm>
#include <map>

namespace kestrel::test {

// The text as drawn: "&&" is one '&', a lone '&' marks the access key and is not drawn.
inline QString WithoutAccessMarks(const QString& text)
{
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size())
            ++i;
        shown += text[i];
    }
    return shown;
}

// The access letter of a caption, lower case; null when it has none.
inline QChar AccessLetter(const QString& text)
{
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&')
            continue;
        if (text[i + 1] != u'&')
            return text[i + 1].toLower();
        ++i;
    }
    return {};
}

// Where the lines of text go when drawn into the room with the alignment
// given: each line as wide as its advance (blanks closing a left-aligned
// line draw nothing and may run past the edge), the block as high as its
// lines. A line break closing the text takes its line in the block but
// draws nothing; a text of blanks has no place at all.
inline QRect LinesOf(const QString& text, const QFontMetrics& metrics, const QRect& room, Qt::Alignment alignment)
{
    const QStringList lines = text.split(u'\n');
    int widest = 0;
    int first = -1;
    int last = -1;
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        if (alignment & Qt::AlignLeft) {
            while (line.endsWith(u' '))
                line.chop(1);
        }
        widest = std::max(widest, metrics.horizontalAdvance(line));
        if (!line.trimmed().isEmpty()) {
            last = i;
            first = first < 0 ? i : first;
        }
    }
    if (first < 0)
        return {};
    const int block = int(lines.size() - 1) * metrics.lineSpacing() + metrics.height();
    int top = room.top() + (room.height() - block) / 2;
    if (alignment & Qt::AlignTop)
        top = room.top();
    else if (alignment & Qt::AlignBottom)
        top = room.bottom() + 1 - block;
    int left = room.left() + (room.width() - widest) / 2;
    if (alignment & Qt::AlignLeft)
        left = room.left();
    else if (alignment & Qt::AlignRight)
        left = room.right() + 1 - widest;
    const int inkTop = top + first * metrics.lineSpacing();
    const int inkBottom = top + last * metrics.lineSpacing() + metrics.height();
    return QRect(left, inkTop, widest, inkBottom - inkTop);
}

// The pixels the glyphs of the text cover (tighter than its lines: no
// leading, no blanks), drawn as LinesOf places them.
inline QRect GlyphsOf(const QString& text, const QFontMetrics& metrics, const QRect& room, Qt::Alignment alignment)
{
    const QRect block = LinesOf(text, metrics, room, alignment);
    if (block.isNull())
        return {};
    const QStringList lines = text.split(u'\n');
    int first = 0;
    while (lines[first].trimmed().isEmpty())
        ++first;
    QRect glyphs;
    for (int i = first; i < lines.size(); ++i) {
        if (lines[i].trimmed().isEmpty())
            continue;
        const int advance = metrics.horizontalAdvance(lines[i]);
        int left = block.left();
        if (alignment & Qt::AlignRight)
            left = block.right() + 1 - advance;
        else if (!(alignment & Qt::AlignLeft))
            left = room.left() + (room.width() - advance) / 2;
        const int baseline = block.top() + (i - first) * metrics.lineSpacing() + metrics.ascent();
        glyphs |= metrics.tightBoundingRect(lines[i]).translated(left, baseline);
    }
    return glyphs;
}

// Why the text does not fit the room; empty when it does.
inline QString MisfitOf(const QString& text, const QFontMetrics& metrics, const QRect& room, Qt::Alignment alignment)
{
    const QRect ink = LinesOf(text, metrics, room, alignment);
    if (ink.isNull())
        return {};
    QString why;
    if (ink.width() > room.width())
        why += QStringLiteral("%1 px wide in %2 px; ").arg(ink.width()).arg(room.width());
    if (ink.top() < room.top() || ink.bottom() > room.bottom())
        why += QStringLiteral("%1 line(s) need %2 px from the top, room %3 px; ")
                   .arg(text.count(u'\n') + 1)
                   .arg(ink.bottom() + 1 - room.top())
                   .arg(room.height());
    return why;
}

// Where a label draws its text.
inline QRect LabelRoom(const QLabel* label)
{
    QRect room = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(), -label->margin());
    int indent = label->indent();
    if (indent < 0 && label->frameWidth() > 0)
        indent = label->fontMetrics().horizontalAdvance(u'x') / 2;
    if (indent > 0) {
        const Qt::Alignment a = label->alignment();
        if (a & Qt::AlignLeft)
            room.setLeft(room.left() + indent);
        else if (a & Qt::AlignRight)
            room.setRight(room.right() - indent);
        if (a & Qt::AlignTop)
            room.setTop(room.top() + indent);
        else if (a & Qt::AlignBottom)
            room.setBottom(room.bottom() - indent);
    }
    return room;
}

inline QString LabelMisfit(const QLabel* label)
{
    const QString text = label->text();
    if (text.isEmpty() || !label->pixmap().isNull() || Qt::mightBeRichText(text))
        return {};
    if (label->wordWrap()) {
        QString shown = text;
        while (shown.endsWith(u'\n'))
            shown.chop(1);
        const QRect room = LabelRoom(label);
        const int needed = label->fontMetrics()
                               .boundingRect(QRect(room.topLeft(), QSize(room.width(), 100000)),
                                             int(label->alignment()) | Qt::TextWordWrap, shown)
                               .height();
        return needed > room.height() ? QStringLiteral("wrapped %1 px high in %2 px").arg(needed).arg(room.height())
                                      : QString();
    }
    return MisfitOf(text, label->fontMetrics(), LabelRoom(label), label->alignment());
}

// Where a button draws its caption, less the room of its picture.
inline QRect ButtonTextRoom(const QAbstractButton* button)
{
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    QStyle* style = button->style();
    const int iconRoom = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
    if (qobject_cast<const QCheckBox*>(button))
        return style->subElementRect(QStyle::SE_CheckBoxContents, &option, button);
    if (qobject_cast<const QRadioButton*>(button))
        return style->subElementRect(QStyle::SE_RadioButtonContents, &option, button);
    if (auto* tool = qobject_cast<const QToolButton*>(button)) {
        const int frame = style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
        QRect room = button->rect().adjusted(frame, frame, -frame, -frame);
        if (tool->toolButtonStyle() == Qt::ToolButtonTextBesideIcon)
            room.setLeft(room.left() + iconRoom);
        else if (tool->toolButtonStyle() == Qt::ToolButtonTextUnderIcon)
            room.setTop(room.top() + button->iconSize().height());
        return room;
    }
    QRect room = style->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    return room.adjusted(iconRoom, 0, 0, 0);
}

inline QString ButtonMisfit(const QAbstractButton* button)
{
    const auto* tool = qobject_cast<const QToolButton*>(button);
    if (button->text().isEmpty() || (tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly))
        return {};
    const Qt::Alignment alignment = qobject_cast<const QCheckBox*>(button) || qobject_cast<const QRadioButton*>(button)
        ? Qt::AlignLeft | Qt::AlignVCenter
        : Qt::AlignCenter;
    return MisfitOf(WithoutAccessMarks(button->text()), button->fontMetrics(), ButtonTextRoom(button), alignment);
}

// Controls placed outside the window (keys-only buttons) show nothing.
inline bool InsideWindow(const QWidget* control, const QWidget* window)
{
    const QRect area(control->mapTo(window, QPoint(0, 0)), control->size());
    return area.intersects(window->rect());
}

// The pixels a label's text covers, in its parent's coordinates; the label
// clips what would run past its edges.
inline QRect LabelInk(const QLabel* label)
{
    if (label->text().isEmpty() || !label->pixmap().isNull() || label->wordWrap() || Qt::mightBeRichText(label->text()))
        return {};
    const QRect glyphs = GlyphsOf(label->text(), label->fontMetrics(), LabelRoom(label), label->alignment());
    return (glyphs & label->rect()).translated(label->pos());
}

// Labels that lie over one another (a caption reaching under its value)
// must keep their texts apart.
inline QString OverlapOf(const QLabel* label)
{
    const QRect ink = LabelInk(label);
    if (ink.isNull() || !label->isVisibleTo(label->window()))
        return {};
    for (const QLabel* other : label->parentWidget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        if (other == label || !other->isVisibleTo(other->window()))
            continue;
        const QRect otherInk = LabelInk(other);
        // Each pair once: the one created first reports.
        if (!otherInk.isNull() && ink.intersects(otherInk)
            && label->parentWidget()->children().indexOf(label) < label->parentWidget()->children().indexOf(other))
            return QStringLiteral("runs into %1 \"%2\"").arg(other->objectName(), other->text());
    }
    return {};
}

// Column captions of a table's header that are wider than their column:
// the header cuts them at both ends.
inline QStringList HeaderMisfits(const QHeaderView* header)
{
    QStringList misfits;
    if (!header->model() || !header->isVisibleTo(header->window()))
        return misfits;
    const int margin = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    for (int i = 0; i < header->count(); ++i) {
        if (header->isSectionHidden(i))
            continue;
        const QString text = header->model()->headerData(i, header->orientation()).toString();
        const int needed = header->fontMetrics().horizontalAdvance(text) + margin;
        if (header->sectionSize(i) < needed)
            misfits << QStringLiteral("column %1 \"%2\" %3 px wide, needs %4 px")
                           .arg(i)
                           .arg(text)
                           .arg(header->sectionSize(i))
                           .arg(needed);
    }
    return misfits;
}

// "control: "text" why" for every label, button and column caption of the
// window that is clipped or runs into another label's text.
inline QStringList MisfitTexts(const QWidget* window)
{
    QStringList misfits;
    const auto report = [&](const QWidget* control, const QString& text, const QString& why) {
        if (!why.isEmpty() && InsideWindow(control, window))
            misfits << QStringLiteral("%1/%2: \"%3\" %4")
                           .arg(window->objectName(), control->objectName(), text, why);
    };
    for (const QLabel* label : window->findChildren<QLabel*>()) {
        report(label, label->text(), LabelMisfit(label));
        report(label, label->text(), OverlapOf(label));
    }
    for (const QAbstractButton* button : window->findChildren<QAbstractButton*>())
        report(button, button->text(), ButtonMisfit(button));
    for (const QHeaderView* header : window->findChildren<QHeaderView*>()) {
        if (header->orientation() == Qt::Horizontal && InsideWindow(header, window))
            for (const QString& why : HeaderMisfits(header))
                misfits << QStringLiteral("%1/%2: %3").arg(window->objectName(), header->parentWidget()->objectName(), why);
    }
    return misfits;
}

// Every access letter used by more than one control of the window, with
// the captions that share it.
inline QStringList AccessLetterClashes(const QWidget* window)
{
    std::map<QChar, QStringList> captions;
    const auto add = [&](const QString& text) {
        const QChar letter = AccessLetter(text);
        if (!letter.isNull())
            captions[letter] << text;
    };
    for (const QAbstractButton* button : window->findChildren<QAbstractButton*>())
        add(button->text());
    for (const QLabel* label : window->findChildren<QLabel*>()) {
        if (label->buddy())
            add(label->text());
    }
    for (const QTabWidget* tabs : window->findChildren<QTabWidget*>()) {
        for (int i = 0; i < tabs->count(); ++i)
            add(tabs->tabText(i));
    }
    for (const QGroupBox* group : window->findChildren<QGroupBox*>())
        add(group->title());
    QStringList clashes;
    for (const auto& [letter, texts] : captions) {
        if (texts.size() > 1)
            clashes << QStringLiteral("%1: Alt+%2 in %3").arg(window->objectName(), QString(letter), texts.join(u", "));
    }
    return clashes;
}

}  // namespace kestrel::test
