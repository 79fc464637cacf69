#pragma once
// The four-language string table: text n of language L under key n + 255 * L.

#include <QString>
#include <cstdint>

namespace kestrel {

// Text n in the given language (0 Czech, 1 English, 2 German, 3 Italian),
// line breaks included. A number without an entry in that language falls
// back to English; a number without any entry gives an empty string.
QString LocalText(int n, int16_t languageIndex);

// True when the table holds key n + 255 * languageIndex itself (no fallback).
bool HasLocalText(int n, int16_t languageIndex);

}  // namespace kestrel
