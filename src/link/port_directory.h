#pragma once
// Numbers the serial devices the way the probe search walks them: port n is
// "COM" + n. Paths given by the user come first, in their order, then the
// system's serial devices sorted by name.

#include <QString>
#include <QStringList>

namespace kestrel {

class PortDirectory {
public:
    static constexpr int kHighestPort = 256;

    void addExplicitPath(const QString& path);
    void setIncludeSystemPorts(bool include) { includeSystemPorts_ = include; }
    // Re-reads the system's device list; explicit paths keep their numbers.
    void refresh();

    // Port n exists when its device node exists; the port is not opened.
    bool PortExists(int n) const;
    // Device path of port n, or an empty string outside the directory.
    QString DevicePath(int n) const;
    // Device path for a port name "COMn"; other names are taken as paths.
    QString ResolveName(const QString& name) const;
    // Number of a device path, 0 when it is not listed.
    int NumberOf(const QString& path) const;
    int count() const { return static_cast<int>(ports_.size()); }
    // The paths given by the user hold the numbers 1 .. explicitCount().
    int explicitCount() const { return static_cast<int>(explicitPaths_.size()); }

private:
    QStringList explicitPaths_;
    QStringList ports_;
    bool includeSystemPorts_ = true;
};

}  // namespace kestrel
