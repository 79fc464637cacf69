// The folders of src/ depend on each other in one direction only: a folder
// that includes another never is included by it, even through a third.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace {

struct Dependency {
    QString file;
    QString include;
};
// folder → folder it includes → the first include line that makes it so
using FolderGraph = QMap<QString, QMap<QString, Dependency>>;

FolderGraph IncludesBetweenFolders(const QDir& src)
{
    static const QRegularExpression include(QStringLiteral(R"re(^\s*#\s*include\s+"([^"/]+)/([^"]+)")re"),
                                            QRegularExpression::MultilineOption);
    const QStringList folders = src.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    FolderGraph graph;
    QDirIterator files(src.path(), {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        const QString relative = src.relativeFilePath(path);
        const QString from = relative.section(u'/', 0, 0);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        for (auto m = include.globalMatch(text); m.hasNext();) {
            const auto match = m.next();
            const QString to = match.captured(1);
            if (to != from && folders.contains(to) && !graph[from].contains(to))
                graph[from].insert(to, {relative, match.captured(1) + u'/' + match.captured(2)});
        }
    }
    return graph;
}

// A path of includes from `from` to `to`, empty when there is none.
QStringList PathOfIncludes(const FolderGraph& graph, const QString& from, const QString& to)
{
    QMap<QString, QString> cameFrom;
    QStringList queue{from};
    QSet<QString> seen{from};
    while (!queue.isEmpty()) {
        const QString at = queue.takeFirst();
        for (auto it = graph.value(at).cbegin(); it != graph.value(at).cend(); ++it) {
            if (seen.contains(it.key()))
                continue;
            seen.insert(it.key());
            cameFrom.insert(it.key(), at);
            queue << it.key();
        }
    }
    if (!seen.contains(to))
        return {};
    QStringList path;
    for (QString at = to; at != from; at = cameFrom.value(at)) {
        const Dependency d = graph.value(cameFrom.value(at)).value(at);
        path.prepend(QStringLiteral("%1 includes %2").arg(d.file, d.include));
    }
    return path;
}

}  // namespace

TEST(SourceLayers, NoFolderOfSrcIncludesAFolderThatIncludesIt)
{
    const QDir src(QStringLiteral(KESTREL_TEST_DATA "/../src"));
    ASSERT_TRUE(src.exists(QStringLiteral("protocol"))) << src.path().toStdString();
    const FolderGraph graph = IncludesBetweenFolders(src);
    for (auto it = graph.cbegin(); it != graph.cend(); ++it) {
        for (auto to = it.value().cbegin(); to != it.value().cend(); ++to) {
            const QStringList back = PathOfIncludes(graph, to.key(), it.key());
            EXPECT_TRUE(back.isEmpty()) << it.key().toStdString() << " -> " << to.key().toStdString() << " ("
                                        << to.value().file.toStdString() << " includes "
                                        << to.value().include.toStdString() << "), and back: "
                                        << back.join(QStringLiteral("; ")).toStdString();
        }
    }
}
