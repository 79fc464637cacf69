#pragma once
// Notices programs opening and closing the terminal. The probe keeps its own
// end open, so the kernel would keep whatever a program left unread and hand
// it to the next one; a real serial port forgets it on close, and so must
// the simulated one.

#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <memory>

namespace kestrel::sim {

class ClientWatch : public QObject {
    Q_OBJECT
public:
    explicit ClientWatch(QObject* parent = nullptr) : QObject(parent) {}
    ~ClientWatch() override { stop(); }

    bool watch(const QString& devicePath);
    void stop();
    // Reads the pending notices. Open and close are noticed in the order the
    // program made them, so after this the count is right for any byte read later.
    void refresh();
    // Without a watch every byte is delivered, as the kernel would.
    bool anyClient() const { return fd_ < 0 || openClients_ > 0; }

signals:
    void allClientsLeft();

private:
    int fd_ = -1;
    int openClients_ = 0;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace kestrel::sim
