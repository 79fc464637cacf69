/*
 * Turns probe-list entries into clean serials, and serials into database file paths. StoreSerial
 * strips the stored serial, ProbeDatabaseFilePath makes it safe for a file name, and
 * CurrentProbeDatabasePath joins the two for entry 1.
 */
#include "store/database_path.h"

#include "shell/application_state.h"
#include "shell/data_directory.h"

namespace kestrel {

QString StoreSerial(const ApplicationState& state, int entry)
{
    if (entry < 0 || entry >= state.ProbeList.size())
        return QString();
    QString serial = state.ProbeList[entry];
    // For example, "AB\0C\0\0" loses its two trailing NULs and becomes "AB C".
    while (serial.endsWith(QChar(u'\0')))
        serial.chop(1);
    serial.replace(QChar(u'\0'), QChar(u' '));
    return serial;
}

QString SerialForFileName(const QString& serial)
{
    QString safe = serial;
    for (QChar& c : safe) {
        if (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control)
            c = u'_';
    }
    return safe;
}

QString ProbeDatabaseFilePath(const QString& databaseDirectory, const QString& serial)
{
    return databaseDirectory + QStringLiteral("/SN_") + SerialForFileName(serial) + QStringLiteral(".MDB");
}

QString CurrentProbeDatabasePath(const ApplicationState& state, const DataDirectory& dataDirectory)
{
    return ProbeDatabaseFilePath(dataDirectory.DatabaseDirectory(), StoreSerial(state, 1));
}

}  // namespace kestrel
