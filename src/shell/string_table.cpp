#include "shell/string_table.h"

#include <QFile>
#include <QHash>
#include <QtGlobal>

// CMake links the table's resource object into every program that uses
// kestrel_core. Registering it here too keeps the table working should the
// resource ever move into the archive itself, where nothing would pull its
// initialiser in; Qt ignores the second registration.
static void InitStringResource()
{
    Q_INIT_RESOURCE(kestrel_strings);
}

namespace kestrel {
namespace {

const char* const kTablePath = ":/kestrel/strings.tsv";

// Undoes the escapes of the file: \r \n \t \" \\ ; any other backslash stays.
QString Unescape(QStringView quoted)
{
    QString text;
    text.reserve(quoted.size());
    for (qsizetype i = 0; i < quoted.size(); ++i) {
        const QChar c = quoted[i];
        if (c != u'\\' || i + 1 == quoted.size()) {
            text.append(c);
            continue;
        }
        const QChar next = quoted[++i];
        switch (next.unicode()) {
        case 'r': text.append(u'\r'); break;
        case 'n': text.append(u'\n'); break;
        case 't': text.append(u'\t'); break;
        case '"': text.append(u'"'); break;
        case '\\': text.append(u'\\'); break;
        default: text.append(c).append(next); break;
        }
    }
    return text;
}

// One line "key<TAB>"text"". Returns false for comments, blank and malformed lines.
bool ParseLine(QStringView line, int& key, QString& text)
{
    if (line.endsWith(u'\r'))
        line.chop(1);  // a checkout with CR LF line ends
    if (line.isEmpty() || line.startsWith(u'#'))
        return false;
    const qsizetype tab = line.indexOf(u'\t');
    if (tab < 0)
        return false;
    bool ok = false;
    key = line.left(tab).toInt(&ok);
    const QStringView quoted = line.mid(tab + 1);
    if (!ok || quoted.size() < 2 || !quoted.startsWith(u'"') || !quoted.endsWith(u'"'))
        return false;
    text = Unescape(quoted.mid(1, quoted.size() - 2));
    return true;
}

QHash<int, QString> LoadTable()
{
    InitStringResource();
    QHash<int, QString> table;
    QFile file(QString::fromLatin1(kTablePath));
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("String table %s cannot be opened", kTablePath);
        return table;
    }
    const QString content = QString::fromUtf8(file.readAll());
    int key = 0;
    QString text;
    for (QStringView line : QStringView(content).split(u'\n')) {
        if (ParseLine(line, key, text))
            table.insert(key, text);
    }
    return table;
}

const QHash<int, QString>& Table()
{
    static const QHash<int, QString> table = LoadTable();
    return table;
}

constexpr int16_t kEnglish = 1;

// Keys n + 255 * L only stay apart between languages while n keeps within a
// block of 255 numbers, and the first block stops below 235: Italian 235 on
// would take the keys of the Czech 1000 and up. Anything else would read
// some other language's text.
constexpr int kFirstBlockEnd = 235;

bool IsValidKey(int n, int16_t languageIndex)
{
    const bool inBlock = (n >= 1 && n < kFirstBlockEnd) || (n >= 1000 && n < 1255);
    return inBlock && languageIndex >= 0 && languageIndex <= 3;
}

int Key(int n, int16_t languageIndex)
{
    return n + 255 * languageIndex;
}

}  // namespace

QString LocalText(int n, int16_t languageIndex)
{
    if (HasLocalText(n, languageIndex))
        return Table().value(Key(n, languageIndex));
    return HasLocalText(n, kEnglish) ? Table().value(Key(n, kEnglish)) : QString();
}

bool HasLocalText(int n, int16_t languageIndex)
{
    return IsValidKey(n, languageIndex) && Table().contains(Key(n, languageIndex));
}

}  // namespace kestrel
