#pragma once
// Characters that change how the text around them reads: control
// characters (a terminal's escape sequences, a line break that splits a
// row) and the bidirectional embeddings, overrides and isolates
// (U+202A–U+202E, U+2066–U+2069) that can show "evil" as "live". They are
// refused where a user gives text, and made harmless where older text is
// printed.

#include <QString>

namespace kestrel::archive {

bool IsBidiControl(QChar c);

// The first character `text` may not hold, named ("U+001B"); empty when
// none. A line break (\n) is allowed in a `multiLine` text, and nothing else.
QString UnsafeCharacter(const QString& text, bool multiLine);

// `field` ("notes") holds such a character: why it is refused; empty when not.
QString UnsafeTextProblem(const QString& field, const QString& text, bool multiLine);

// Bidirectional controls left out, other control characters shown as U+FFFD;
// line breaks kept in a `multiLine` text, else spaces.
QString Harmless(const QString& text, bool multiLine);

}  // namespace kestrel::archive
