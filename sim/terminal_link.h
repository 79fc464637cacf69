#pragma once
// A symbolic link that names the probe's current terminal. A terminal that
// comes back is a new device node with a path of the kernel's choosing; the
// link keeps the path the program was given, as a USB probe plugged in again
// shows up under the same name.

#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace kestrel::sim {

class TerminalLink {
public:
    // A link at path; with an empty path and `needed`, a link in a private
    // temporary folder; otherwise no link at all.
    TerminalLink(const QString& path, bool needed);
    ~TerminalLink() { remove(); }
    TerminalLink(const TerminalLink&) = delete;
    TerminalLink& operator=(const TerminalLink&) = delete;

    bool active() const { return !path_.isEmpty(); }
    QString path() const { return path_; }
    // Points the link at target in one step. Anything at the path that is not
    // a symbolic link is left alone and refused.
    bool pointTo(const QString& target, QString* error);
    // The path disappears (only ever a link of ours).
    void remove();

private:
    std::unique_ptr<QTemporaryDir> privateDir_;
    QString path_;
};

}  // namespace kestrel::sim
