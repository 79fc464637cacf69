#pragma once
// The interface language the user's locale asks for, for a program that has
// no stored choice to go by.

#include <QStringList>
#include <cstdint>

namespace kestrel {

// The first of the locale names ("de_DE.UTF-8", "cs", "it-CH") whose language
// the string table holds: 0 Czech, 2 German, 3 Italian, 1 English; English
// when none does (French, "C", nothing at all).
int16_t LanguageOfLocaleNames(const QStringList& names);

// The locale names of this process's environment, weighed as message
// catalogues weigh them: the list in LANGUAGE unless messages are in the C
// locale, else the first non-empty of LC_ALL, LC_MESSAGES and LANG; with none
// of them set, the languages the system's own settings give.
QStringList MessageLocaleNames();

int16_t SystemLanguage();

}  // namespace kestrel
