#pragma once
// The two Windows code pages the export files are written in: one byte per
// character, characters a page lacks become "?".

#include <QByteArray>
#include <QStringView>

#include <cstdint>

namespace kestrel {

enum class CodePage { Windows1250, Windows1252 };

// Czech texts need 1250; English, German and Italian are written in 1252.
CodePage CodePageOfLanguage(int16_t languageIndex);

// The byte of one character; -1 when the page has none.
int CodePageByte(char32_t character, CodePage page);

QByteArray EncodeCodePage(QStringView text, CodePage page);

}  // namespace kestrel
