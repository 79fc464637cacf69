#pragma once
// The simulated probe: listens on its terminal, answers the requests that
// arrive at its own speed, commits the faults it was told to, and takes
// control commands on standard input. It may go away and come back: the
// terminal disappears as an unplugged probe's port does, and a new one
// appears at the same link path.

#include "command_handler.h"
#include "control_channel.h"
#include "fault_report.h"
#include "faults.h"
#include "output_queue.h"
#include "probe_model.h"
#include "probe_swap.h"
#include "pty_port.h"
#include "request_reader.h"
#include "sim_options.h"
#include "terminal_link.h"
#include "usb_adapter.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <optional>

namespace kestrel::sim {

class ProbeSimulator : public QObject {
    Q_OBJECT
public:
    explicit ProbeSimulator(const SimOptions& options, QObject* parent = nullptr);

    // Opens the terminal and prints its path (or the link's) as the first line of output.
    bool start(QString* error);
    // The end of the run: the counts go to the status file and, for a run
    // with random faults or disappearances, to standard error; the link goes.
    void finish();

private:
    void receive(const QByteArray& bytes, int lineSpeed);
    // False once the probe has vanished: nothing more is handled.
    bool handle(const Request& request);
    void deliver(const QByteArray& frame, FaultKind fault, int requestWireBytes);
    int RequestWireBytes(const Request& request) const;
    void runControl(const QString& line);
    QString swapCommand(const QString& line);
    void vanish(const QString& acknowledgement = QString());
    bool plug(QString* error);
    void unplug();
    void togglePresence();
    QString plugCommand();
    QString unplugCommand();
    void forgetSession();
    void chatter();

    SimOptions options_;
    ProbeModel model_;
    CommandHandler handler_;
    RequestReader reader_;
    FaultPlan faults_;
    PtyPort port_;
    TerminalLink link_;
    UsbAdapter adapter_;  // --adapter-latency: between the probe's line and the terminal
    OutputQueue output_;
    ControlChannel control_;
    FaultReport report_;
    QTimer requestGap_;  // a request stalled this long is abandoned, as a probe would
    QTimer presence_;    // --vanish-every: when the terminal goes or comes back
    QTimer chatter_;     // --chatty: the next line of the stream
    int session_ = 0;    // a late reply belongs to the session it was asked in
    int chatLines_ = 0;
    QElapsedTimer requestArrived_;  // since the bytes that ended the latest request came in
    int answered_ = 0;
    std::optional<int> swapAt_;  // the answered request from which the swapped-in probe answers
    SimOptions swapTo_;
    bool vanished_ = false;
};

}  // namespace kestrel::sim
