/*
 * Checks text for characters that change how the text around them reads, and rewrites older text
 * so it prints without them. Refused joins the bidirectional range test with the control test and
 * lets only \n through in multi-line text. UnsafeCharacter names the first refused character, and
 * UnsafeTextProblem puts that name in a sentence. Harmless drops bidi controls and replaces the
 * other controls.
 */
#include "archive/text_safety.h"

namespace kestrel::archive {

namespace {

bool IsControl(QChar c)
{
    // Other_Control covers the C0 and C1 ranges, including \t and \r. The Unicode line and
    // paragraph separators also break lines but fall outside that category, so they are added
    // here.
    return c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

bool Refused(QChar c, bool multiLine)
{
    return IsBidiControl(c) || (IsControl(c) && !(multiLine && c == u'\n'));
}

}  // namespace

bool IsBidiControl(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
}

QString UnsafeCharacter(const QString& text, bool multiLine)
{
    for (const QChar c : text) {
        if (Refused(c, multiLine))
            return QStringLiteral("U+") + QString::number(c.unicode(), 16).toUpper().rightJustified(4, u'0');
    }
    return {};
}

QString UnsafeTextProblem(const QString& field, const QString& text, bool multiLine)
{
    const QString found = UnsafeCharacter(text, multiLine);
    if (found.isEmpty())
        return {};
    return QStringLiteral("%1: the character %2 is refused: control characters and bidirectional overrides can change "
                          "how the text reads%3")
        .arg(field, found, multiLine ? QStringLiteral(" (line breaks are allowed here)") : QString());
}

QString Harmless(const QString& text, bool multiLine)
{
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        if (IsBidiControl(c))
            continue;
        // A tab always becomes a space. \n is kept only in multi-line text and becomes a space
        // otherwise. \r is neither, so it falls through to U+FFFD.
        if (c == u'\n' || c == u'\t')
            shown += multiLine && c == u'\n' ? c : QChar(u' ');
        else
            shown += IsControl(c) ? QChar(QChar::ReplacementCharacter) : c;
    }
    return shown;
}

}  // namespace kestrel::archive
