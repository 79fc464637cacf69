#include "shell/data_directory.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

namespace kestrel {
namespace {

// Empty when the directory exists (creating it if needed) and takes files.
QString EnsureDirectory(const QString& path)
{
    const QFileInfo info(path);
    if (info.exists() && !info.isDir())
        return QStringLiteral("%1 is a file, not a directory.").arg(QDir::toNativeSeparators(path));
    if (!info.exists() && !QDir().mkpath(path))
        return QStringLiteral("The directory %1 cannot be created.").arg(QDir::toNativeSeparators(path));
    if (!QFileInfo(path).isWritable())
        return QStringLiteral("The directory %1 is not writable.").arg(QDir::toNativeSeparators(path));
    return QString();
}

}  // namespace

DataDirectory::DataDirectory()
    : DataDirectory(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
{
}

DataDirectory::DataDirectory(const QString& path)
    : path_(QDir::cleanPath(path))
{
}

QString DataDirectory::Path() const { return path_; }
QString DataDirectory::PlacementFilePath() const { return Below(QStringLiteral("RORED.INI")); }
QString DataDirectory::ConnectionLogPath() const { return Below(QStringLiteral("COM_ERR.TXT")); }
QString DataDirectory::RecordExportDirectory() const { return Below(QStringLiteral("EXPORT_RDN")); }
QString DataDirectory::SpectrumExportDirectory() const { return Below(QStringLiteral("EXPORT_SPC")); }
QString DataDirectory::DatabaseDirectory() const { return Below(QStringLiteral("DATABASE")); }
QString DataDirectory::ArchiveDirectory() const { return Below(QStringLiteral("ARCHIVE")); }

QString DataDirectory::Below(const QString& name) const
{
    return path_ + u'/' + name;
}

QString DataDirectory::EnsureWorkingDirectories() const
{
    const QString ownError = EnsureDirectory(path_);
    if (!ownError.isEmpty())
        return ownError;
    QStringList errors;
    for (const QString& directory : {RecordExportDirectory(), SpectrumExportDirectory(), DatabaseDirectory()}) {
        const QString error = EnsureDirectory(directory);
        if (!error.isEmpty())
            errors.append(error);
    }
    return errors.join(u'\n');
}

}  // namespace kestrel
