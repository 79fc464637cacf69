#include "link/port_problems.h"

#include "link/port_directory.h"
#include "link/rs_comm.h"

#include <cerrno>

namespace kestrel {

QString PortInUseText(const QString& path)
{
    // Held by another program (a terminal, a modem manager): no group helps.
    return QStringLiteral("Serial port %1 cannot be opened: it is in use by another program. Close that "
                          "program or choose another port.").arg(path);
}

QString PortPermissionText(const QString& path)
{
    return QStringLiteral("Serial port %1 cannot be opened: permission denied (error 13). On Linux add yourself to "
                          "the dialout group (sudo adduser $USER dialout) and log in again.").arg(path);
}

QStringList HeldNamedPorts(const RS_Comm& comm, const PortDirectory& ports)
{
    QStringList held;
    for (int n = 1; n <= ports.explicitCount() && n <= PortDirectory::kHighestPort; ++n) {
        if (comm.OpenFailureOf(n) == EBUSY)
            held.append(ports.DevicePath(n));
    }
    return held;
}

}  // namespace kestrel
