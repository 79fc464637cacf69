#pragma once
// The per-user settings store: text values in the section "Properties" of the
// application key "kestrelGAUGE" (chart colours and the interface language).

#include <QString>
#include <cstdint>
#include <memory>

class QSettings;

namespace kestrel {

struct ApplicationState;

class SettingsStore {
public:
    // The user's own store.
    SettingsStore();
    // An INI file of the caller's choosing, so tests never touch the user's store.
    explicit SettingsStore(const QString& iniFilePath);
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // The default colours, then the leading number of every colour key that
    // holds a non-empty text, rounded and kept within int32.
    void LoadChartColours(ApplicationState& state) const;
    // LanguageIndex from "Language" (a missing key gives 0, Czech).
    void LoadLanguage(ApplicationState& state) const;

    // Each returns false when the store could not be written.
    bool StoreLanguage(int16_t languageIndex);
    bool StoreChartColours(const ApplicationState& state);

    // Raw access to one key of the section; a missing key reads as "".
    QString Text(const QString& key) const;
    bool SetText(const QString& key, const QString& value);

private:
    std::unique_ptr<QSettings> settings_;
};

}  // namespace kestrel
