#pragma once
// The program's data directory: it holds DATABASE/, EXPORT_RDN/, EXPORT_SPC/,
// RORED.INI and COM_ERR.TXT. By default the per-user application data folder.

#include <QString>

namespace kestrel {

class DataDirectory {
public:
    // QStandardPaths::AppDataLocation.
    DataDirectory();
    // A directory of the caller's choosing (--data-dir, tests).
    explicit DataDirectory(const QString& path);

    QString Path() const;
    QString PlacementFilePath() const;       // RORED.INI
    QString ConnectionLogPath() const;       // COM_ERR.TXT
    QString RecordExportDirectory() const;   // EXPORT_RDN
    QString SpectrumExportDirectory() const; // EXPORT_SPC
    QString DatabaseDirectory() const;       // DATABASE
    QString ArchiveDirectory() const;        // ARCHIVE, the lasting archive

    // Creates the data directory and the three working directories where they
    // are missing; existing ones are left as they are. Returns an empty string
    // on success, otherwise one line per directory that is missing or not
    // writable.
    QString EnsureWorkingDirectories() const;

private:
    QString Below(const QString& name) const;

    QString path_;
};

}  // namespace kestrel
