#pragma once
// The simulated probe: listens on its terminal, answers the requests that
// arrive at its own speed, commits the faults it was told to, and takes
// control commands on standard input.

#include "command_handler.h"
#include "control_channel.h"
#include "faults.h"
#include "output_queue.h"
#include "probe_model.h"
#include "pty_port.h"
#include "request_reader.h"
#include "sim_options.h"

#include <QObject>
#include <QTimer>

namespace kestrel::sim {

class ProbeSimulator : public QObject {
    Q_OBJECT
public:
    explicit ProbeSimulator(const SimOptions& options, QObject* parent = nullptr);

    // Opens the terminal and prints its path as the first line of output.
    bool start(QString* error);

private:
    void receive(const QByteArray& bytes, int lineSpeed);
    // False once the probe has vanished: nothing more is handled.
    bool handle(const Request& request);
    void deliver(const QByteArray& frame, FaultKind fault, int requestWireBytes);
    int RequestWireBytes(const Request& request) const;
    void runControl(const QString& line);
    void vanish(const QString& acknowledgement = QString());
    void forgetSession();

    SimOptions options_;
    ProbeModel model_;
    CommandHandler handler_;
    RequestReader reader_;
    FaultPlan faults_;
    PtyPort port_;
    OutputQueue output_;
    ControlChannel control_;
    QTimer requestGap_;  // a request stalled this long is abandoned, as a probe would
    int answered_ = 0;
    bool vanished_ = false;
};

}  // namespace kestrel::sim
