#include "system_language.h"

#include <QLocale>

namespace kestrel {

namespace {

constexpr int16_t kEnglish = 1;

// "cs_CZ.UTF-8@euro" and "cs-CZ" both give "cs".
QString LanguageCode(const QString& localeName)
{
    qsizetype end = 0;
    while (end < localeName.size() && localeName.at(end).isLetter())
        ++end;
    return localeName.left(end).toLower();
}

bool IsCLocale(const QString& localeName)
{
    return localeName.isEmpty() || localeName == QLatin1String("C") || localeName.startsWith(QLatin1String("C."))
           || localeName == QLatin1String("POSIX");
}

QString MessagesLocale()
{
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = qEnvironmentVariable(variable);
        if (!value.isEmpty())
            return value;
    }
    return {};
}

}  // namespace

int16_t LanguageOfLocaleNames(const QStringList& names)
{
    static const QStringList codes{QStringLiteral("cs"), QStringLiteral("en"), QStringLiteral("de"), QStringLiteral("it")};
    for (const QString& name : names) {
        const qsizetype index = codes.indexOf(LanguageCode(name));
        if (index >= 0)
            return int16_t(index);
    }
    return kEnglish;
}

QStringList MessageLocaleNames()
{
    const QString messages = MessagesLocale();
    const QString preferred = qEnvironmentVariable("LANGUAGE");
    if (!IsCLocale(messages) && !preferred.isEmpty())
        return preferred.split(u':', Qt::SkipEmptyParts);
    if (!messages.isEmpty())
        return {messages};
    return QLocale::system().uiLanguages();
}

int16_t SystemLanguage()
{
    return LanguageOfLocaleNames(MessageLocaleNames());
}

}  // namespace kestrel
