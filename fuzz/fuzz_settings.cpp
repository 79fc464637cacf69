// The settings conversions: the leading-number conversion on any text, and a
// hand-edited settings store (the input is the whole INI file) loaded into
// the chart colours and the language, saved and loaded again.

#include "fuzz_support.h"

#include "shell/application_state.h"
#include "shell/settings_store.h"
#include "shell/text_helpers.h"

#include <QDateTime>
#include <QStringList>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

using namespace kestrel;

namespace {

bool IsAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Properties that hold whatever the number at the start of the text is.
void CheckLeadingNumber(const QString& text)
{
    const double value = LeadingNumber(text);
    FUZZ_CHECK(std::isfinite(value));
    // Nothing after the number changes it; blanks before it do not either.
    FUZZ_CHECK(LeadingNumber(text + QStringLiteral("x")) == value);
    FUZZ_CHECK(LeadingNumber(QStringLiteral(" \t") + text) == value);
    if (text.isEmpty() || !(IsAsciiDigit(text[0]) || text[0] == u'.'))
        return;
    FUZZ_CHECK(LeadingNumber(QStringLiteral("-") + text) == -value);
    FUZZ_CHECK(LeadingNumber(QStringLiteral("+") + text) == value);
    FUZZ_CHECK(value >= 0);
}

// A colour key with text holds its leading number rounded to an int32, the
// bounds where it does not fit; a key without text holds the default.
void CheckColour(const SettingsStore& store, const char* key, int32_t colour, int32_t fallback)
{
    const QString text = store.Text(QString::fromLatin1(key));
    if (text.isEmpty()) {
        FUZZ_CHECK(colour == fallback);
        return;
    }
    const double rounded = std::nearbyint(LeadingNumber(text));
    if (rounded >= std::numeric_limits<int32_t>::min() && rounded <= std::numeric_limits<int32_t>::max())
        FUZZ_CHECK(colour == int32_t(rounded));
    else
        FUZZ_CHECK(colour == (rounded < 0 ? std::numeric_limits<int32_t>::min()
                                          : std::numeric_limits<int32_t>::max()));
}

// The settings layer caches the files it has read and reads one again only
// when its size or modification time changed: every input gets a time of
// its own, so a rewrite within the same millisecond is still seen.
void WriteIniFile(const QString& path, const QByteArray& ini)
{
    static qint64 tick = 0;
    fuzz::WriteScratchFile(path, ini);
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::ReadWrite));
    FUZZ_CHECK(file.setFileTime(QDateTime::fromMSecsSinceEpoch(++tick * 1000, Qt::UTC),
                                QFileDevice::FileModificationTime));
}

void CheckStore(const QByteArray& ini)
{
    static const QString path = fuzz::ScratchPath(QStringLiteral("store.ini"));
    WriteIniFile(path, ini);
    const ApplicationState defaults;
    ApplicationState loaded;
    {
        const SettingsStore store(path);
        store.LoadChartColours(loaded);
        store.LoadLanguage(loaded);
        FUZZ_CHECK(loaded.LanguageIndex >= 0 && loaded.LanguageIndex <= 3);
        CheckColour(store, "Color_AC", loaded.ColorAC, defaults.ColorAC);
        CheckColour(store, "Color_A", loaded.ColorA, defaults.ColorA);
        CheckColour(store, "Color_T", loaded.ColorT, defaults.ColorT);
        CheckColour(store, "Color_H", loaded.ColorH, defaults.ColorH);
        CheckColour(store, "Color_BG", loaded.ColorBG, defaults.ColorBG);
    }

    // What the program saves at exit it finds again at the next start. Every
    // key is written, so what an earlier input left in the file does not count.
    static const QString savedPath = fuzz::ScratchPath(QStringLiteral("saved.ini"));
    ApplicationState reloaded;
    {
        SettingsStore saved(savedPath);
        FUZZ_CHECK(saved.StoreChartColours(loaded) && saved.StoreLanguage(loaded.LanguageIndex));
        saved.LoadChartColours(reloaded);
        saved.LoadLanguage(reloaded);
    }
    FUZZ_CHECK(reloaded.ColorAC == loaded.ColorAC && reloaded.ColorA == loaded.ColorA
               && reloaded.ColorT == loaded.ColorT && reloaded.ColorH == loaded.ColorH
               && reloaded.ColorBG == loaded.ColorBG && reloaded.LanguageIndex == loaded.LanguageIndex);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    CheckLeadingNumber(QString::fromUtf8(bytes));
    CheckLeadingNumber(QString::fromLatin1(bytes));
    CheckStore(bytes);
    return 0;
}
