#pragma once
// Why a serial port cannot be used, in the words every front end shows.

#include <QString>
#include <QStringList>

namespace kestrel {

class PortDirectory;
class RS_Comm;

QString PortInUseText(const QString& path);
QString PortPermissionText(const QString& path);

// The ports the user named whose last open failed because another program
// holds them. A port the user named is one the user expects to work; the
// system's own ports are only tried.
QStringList HeldNamedPorts(const RS_Comm& comm, const PortDirectory& ports);

}  // namespace kestrel
