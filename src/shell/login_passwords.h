#pragma once
// The service passwords are kept only as salted, iterated SHA-256 digests in
// the settings key "ServiceHashes" (section "Properties"). Its text is a ";"
// separated list of entries "rounds$salt$digest" (salt and digest in hex);
// digest = SHA-256(salt + password), then rounds - 1 times
// digest = SHA-256(salt + digest). A missing or empty key means the
// built-in default, which accepts the two fixed service passwords.

#include <QByteArray>
#include <QString>

namespace kestrel {

class SettingsStore;

inline const QString kServiceHashesKey = QStringLiteral("ServiceHashes");
constexpr int kServiceHashRounds = 5000;

QString DefaultServiceHashes();
// The key's text, or the default when the key is missing or empty.
QString ServiceHashes(const SettingsStore& settings);

// One entry for a password (UTF-8) with the given salt.
QString ServicePasswordEntry(const QString& password, const QByteArray& salt, int rounds = kServiceHashRounds);
// True when the password, compared exactly, matches one well-formed entry.
bool MatchesServicePassword(const QString& password, const QString& hashes);

}  // namespace kestrel
