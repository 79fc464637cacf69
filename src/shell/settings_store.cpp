#include "shell/settings_store.h"

#include "shell/application_state.h"
#include "shell/text_helpers.h"

#include <QSettings>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestrel {
namespace {

const QString kApplicationKey = QStringLiteral("kestrelGAUGE");
const QString kSection = QStringLiteral("Properties");

constexpr int32_t kDefaultColorAC = 16776960;  // cyan
constexpr int32_t kDefaultColorA = 16711680;   // blue
constexpr int32_t kDefaultColorT = 255;        // red
constexpr int32_t kDefaultColorH = 65280;      // green
constexpr int32_t kDefaultColorBG = 16777215;  // white

// Rounds half to even, as the stored values were always converted, and keeps
// a hand-edited huge number from overflowing the int32 it goes into.
int32_t RoundedInt32(double value)
{
    constexpr double kMin = std::numeric_limits<int32_t>::min();
    constexpr double kMax = std::numeric_limits<int32_t>::max();
    return int32_t(std::clamp(std::nearbyint(value), kMin, kMax));
}

}  // namespace

SettingsStore::SettingsStore()
    : settings_(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                            kApplicationKey, kApplicationKey))
{
}

SettingsStore::SettingsStore(const QString& iniFilePath)
    : settings_(std::make_unique<QSettings>(iniFilePath, QSettings::IniFormat))
{
}

SettingsStore::~SettingsStore() = default;

QString SettingsStore::Text(const QString& key) const
{
    const QVariant value = settings_->value(kSection + u'/' + key);
    // An INI value with unquoted commas comes back as a list; the user wrote one text.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QStringLiteral(", "));
    return value.toString();
}

bool SettingsStore::SetText(const QString& key, const QString& value)
{
    settings_->setValue(kSection + u'/' + key, value);
    settings_->sync();
    return settings_->status() == QSettings::NoError;
}

void SettingsStore::LoadChartColours(ApplicationState& state) const
{
    const struct {
        const char* key;
        int32_t& colour;
        int32_t fallback;
    } colours[] = {
        {"Color_AC", state.ColorAC, kDefaultColorAC},
        {"Color_A", state.ColorA, kDefaultColorA},
        {"Color_T", state.ColorT, kDefaultColorT},
        {"Color_H", state.ColorH, kDefaultColorH},
        {"Color_BG", state.ColorBG, kDefaultColorBG},
    };
    for (const auto& entry : colours) {
        entry.colour = entry.fallback;
        const QString text = Text(QString::fromLatin1(entry.key));
        if (!text.isEmpty())
            entry.colour = RoundedInt32(LeadingNumber(text));
    }
}

void SettingsStore::LoadLanguage(ApplicationState& state) const
{
    const int32_t language = RoundedInt32(LeadingNumber(Text(QStringLiteral("Language"))));
    // Only a hand-edited store holds anything outside 0..3. Such a value
    // could never be chosen in the picker, so it is treated like a first
    // start: Czech, the language a missing key also gives.
    state.LanguageIndex = (language >= 0 && language <= 3) ? int16_t(language) : 0;
}

bool SettingsStore::StoreLanguage(int16_t languageIndex)
{
    return SetText(QStringLiteral("Language"), QString::number(languageIndex));
}

bool SettingsStore::StoreChartColours(const ApplicationState& state)
{
    bool ok = SetText(QStringLiteral("Color_AC"), QString::number(state.ColorAC));
    ok = SetText(QStringLiteral("Color_A"), QString::number(state.ColorA)) && ok;
    ok = SetText(QStringLiteral("Color_T"), QString::number(state.ColorT)) && ok;
    ok = SetText(QStringLiteral("Color_H"), QString::number(state.ColorH)) && ok;
    ok = SetText(QStringLiteral("Color_BG"), QString::number(state.ColorBG)) && ok;
    return ok;
}

}  // namespace kestrel
