#pragma once
// The probe's end of a pseudo-terminal. The program opens the other end as a
// serial port; the speed it sets there is what this end reports as the line
// speed, so the probe can ignore bytes sent at the wrong speed.

#include "client_watch.h"

#include <QByteArray>
#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <memory>

namespace kestrel::sim {

class PtyPort : public QObject {
    Q_OBJECT
public:
    explicit PtyPort(QObject* parent = nullptr);
    ~PtyPort() override;

    bool open(QString* error);
    void close();  // the device node disappears
    QString devicePath() const { return devicePath_; }
    // The baud rate the program set on its end; 0 for speeds the probe never uses.
    int lineSpeed() const;
    void write(const QByteArray& bytes);
    // Bytes written that the terminal has not taken yet: nobody reads.
    bool backlogged() const { return !unwritten_.isEmpty(); }

signals:
    void bytesReceived(const QByteArray& bytes, int lineSpeed);
    void clientClosed();

private:
    void readMaster();
    void flushOutput();
    void forgetUndelivered();

    int masterFd_ = -1;
    int slaveFd_ = -1;  // held open so the master never sees a hang-up
    QString devicePath_;
    QByteArray unwritten_;
    std::unique_ptr<QSocketNotifier> readNotifier_;
    std::unique_ptr<QSocketNotifier> writeNotifier_;
    ClientWatch clientWatch_;
};

}  // namespace kestrel::sim
