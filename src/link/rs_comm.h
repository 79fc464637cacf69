#pragma once
// The serial port layer: a table of ports indexed by port number, routines
// that report through their result and one last-error record, never by
// throwing. Waiting for data is event-driven: nothing here spins.

#include "link/low_latency.h"
#include "shell/failure.h"

#include <QByteArray>
#include <array>
#include <QObject>
#include <QString>
#include <memory>
#include <vector>

class QSerialPort;

namespace kestrel {

class PortDirectory;

// The link's failures have the shape of every other subsystem's.
using CommError = Failure;

class RS_Comm : public QObject {
    Q_OBJECT
public:
    static constexpr int kBufferSize = 1024;
    enum Line { Break = 1, Dtr = 2, Rts = 3 };

    explicit RS_Comm(const PortDirectory& directory, QObject* parent = nullptr);
    ~RS_Comm() override;

    int CommOpen(int port, const QString& portName, const QString& settings);
    int CommClose(int port);
    int CommSetLine(int port, int line, int state);
    int CommWrite(int port, const QByteArray& data);
    int CommRead(int port, QByteArray& data, int size);
    // Discards what waits in the input; 0, or the error number.
    int CommPurgeInput(int port);
    int CommGetErrorText(QString& text) const;
    static QString CommSystemMessage(int number);

    bool IsOpen(int port) const;
    // Sleeps in an event loop of the calling thread until data or an error
    // arrives on the port, or until timeoutMs passes: the port's own events
    // (and a halt) reach it meanwhile. A link engine's thread has nothing
    // else to run.
    void WaitForData(int port, int timeoutMs);
    // True while the link itself is waiting in that loop: whatever starts
    // from an event it runs arrived in the middle of an exchange.
    bool IsYielding() const { return yieldDepth_ > 0; }
    // For an owner that is shutting down: closes every port, and from now on
    // opens fail and waits end at once, so an exchange or a search under way
    // fails within moments instead of running out its timeouts.
    void Halt();
    bool Halted() const { return halted_; }

    CommError LastCommError;
    // The last open that failed and its port: the clean-up after a failed
    // open overwrites LastCommError.
    CommError LastOpenError;
    int LastOpenErrorPort = 0;
    // The error number of the port's last failed open, 0 when it has not
    // failed since it last opened: a search tries many ports, and
    // LastOpenError keeps only the last of them.
    int OpenFailureOf(int port) const;
    // What the driver granted when the port last opened.
    LatencyGrant LatencyOf(int port) const;

signals:
    // Once per opening: "COM3: low latency granted (latency timer 1 ms)".
    void latencyReported(int port, const QString& line);

private:
    struct PortRecord {
        std::unique_ptr<QSerialPort> handle;
        bool open = false;
        int openFailure = 0;
        LatencyGrant latency;
    };
    PortRecord* record(int port);
    void recordApiError(int number, const QString& routine);
    void recordApiErrorWithFlags(int number, const QString& routine);
    void recordUnexpected(int number, const QString& routine, const QString& message);
    int errorNumberOf(const QSerialPort& serial) const;
    int openErrorNumberOf(const QSerialPort& serial, const QString& path) const;
    bool applySettings(QSerialPort& serial, const QString& settings);
    void releaseClosedHandles();
    void closeFailedDevice(QSerialPort& serial);

    const PortDirectory& directory_;
    std::array<PortRecord, 257> ports_;
    // Handles closed while events were running: a wait further up the stack
    // may still hold one. They go once no wait is running.
    std::vector<std::unique_ptr<QSerialPort>> closedHandles_;
    int yieldDepth_ = 0;
    bool halted_ = false;
};

}  // namespace kestrel
