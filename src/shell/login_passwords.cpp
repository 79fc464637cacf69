#include "shell/login_passwords.h"

#include "shell/settings_store.h"

#include <QCryptographicHash>
#include <QStringList>

namespace kestrel {

namespace {

// Enough to make guessing slow, little enough for a login click.
constexpr int kMaxRounds = 1000000;

QByteArray Digest(const QByteArray& salt, const QByteArray& secret, int rounds)
{
    QByteArray digest = QCryptographicHash::hash(salt + secret, QCryptographicHash::Sha256);
    for (int i = 1; i < rounds; ++i)
        digest = QCryptographicHash::hash(salt + digest, QCryptographicHash::Sha256);
    return digest;
}

// Every byte is looked at, so the time taken does not tell how much matched.
bool SameBytes(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

bool MatchesEntry(const QByteArray& password, const QString& entry)
{
    const QStringList parts = entry.trimmed().split(QLatin1Char('$'));
    if (parts.size() != 3)
        return false;
    bool ok = false;
    const int rounds = parts[0].toInt(&ok);
    const QByteArray salt = QByteArray::fromHex(parts[1].toLatin1());
    const QByteArray expected = QByteArray::fromHex(parts[2].toLatin1());
    if (!ok || rounds < 1 || rounds > kMaxRounds || expected.size() != 32)
        return false;
    return SameBytes(Digest(salt, password, rounds), expected);
}

}  // namespace

QString DefaultServiceHashes()
{
    return QStringLiteral(
        "5000$a7f678a0b824750c4a2292db381158c5$932355b3e81a08deaeb9fe12e3acf24fb747c0978075b35aa2409a91ce92022f;"
        "5000$a5ec5c250f3bd167a1d7d59ed63238ff$53f5e553533b5a2d3b438a1093d26886ef451bc8206a5ac88d2367f0f09f8812");
}

QString ServiceHashes(const SettingsStore& settings)
{
    const QString text = settings.Text(kServiceHashesKey);
    return text.trimmed().isEmpty() ? DefaultServiceHashes() : text;
}

QString ServicePasswordEntry(const QString& password, const QByteArray& salt, int rounds)
{
    const QByteArray digest = Digest(salt, password.toUtf8(), rounds);
    return QString::number(rounds) + QLatin1Char('$') + QString::fromLatin1(salt.toHex()) + QLatin1Char('$')
        + QString::fromLatin1(digest.toHex());
}

bool MatchesServicePassword(const QString& password, const QString& hashes)
{
    const QByteArray secret = password.toUtf8();
    bool matched = false;
    for (const QString& entry : hashes.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        matched = MatchesEntry(secret, entry) || matched;
    return matched;
}

}  // namespace kestrel
