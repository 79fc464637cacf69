#include "shell/code_page.h"

#include "support/qt_printers.h"

#include <QString>
#include <gtest/gtest.h>

namespace kestrel {
namespace {

TEST(CodePage, CzechUses1250AndTheOthers1252)
{
    EXPECT_EQ(CodePageOfLanguage(0), CodePage::Windows1250);
    for (int16_t language : {1, 2, 3})
        EXPECT_EQ(CodePageOfLanguage(language), CodePage::Windows1252);
}

TEST(CodePage, EncodesOneBytePerCharacter)
{
    struct Case {
        const char* utf8;
        CodePage page;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"záznam čas", CodePage::Windows1250, "z\xE1znam \xE8" "as"},
        {"ŘŠŽ řšž ůú °", CodePage::Windows1250, "\xD8\x8A\x8E \xF8\x9A\x9E \xF9\xFA \xB0"},
        {"€ „“ –", CodePage::Windows1250, "\x80 \x84\x93 \x96"},
        {"Datensätze überschreiben", CodePage::Windows1252, "Datens\xE4tze \xFC" "berschreiben"},
        {"già € Ÿ œ ƒ", CodePage::Windows1252, "gi\xE0 \x80 \x9F \x9C \x83"},
        {"ŕ", CodePage::Windows1252, "?"},           // only 1250 has it
        {"ä ř", CodePage::Windows1252, "\xE4 ?"},
        {"ø", CodePage::Windows1250, "?"},           // only 1252 has it
        {"Ω 😀 x", CodePage::Windows1252, "? ? x"},  // a surrogate pair is one character
        {"tab\there\r\n", CodePage::Windows1250, "tab\there\r\n"},
        {"\u00A0ÿ", CodePage::Windows1252, "\xA0\xFF"},
        {"\u00A0˙", CodePage::Windows1250, "\xA0\xFF"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EncodeCodePage(QString::fromUtf8(c.utf8), c.page), c.bytes) << c.utf8;
}

}  // namespace
}  // namespace kestrel
