#pragma once
// Carries out one checked request on the probe model and builds its reply.

#include "probe_model.h"
#include "request_reader.h"

#include <QByteArray>

namespace kestrel::sim {

class CommandHandler {
public:
    explicit CommandHandler(ProbeModel& model) : model_(model) {}

    // False for requests this probe ignores: unknown codes, wrong argument
    // sizes, the wrong Z/S form for the model, anything but B, P and R in the
    // bootloader and P outside it.
    bool accepts(const Request& request) const;
    // Z or S in the SD block form with a block number of 1 or more.
    bool isSdBlockRead(const Request& request) const;
    // Applies the request and returns the reply frame before its protection.
    QByteArray execute(const Request& request);

private:
    int expectedBodySize(const QString& code) const;
    QByteArray readRecords(const Request& request) const;
    QByteArray readSpectra(const Request& request) const;
    QByteArray writeService(const Request& request);
    QByteArray writeUser(const Request& request);
    QByteArray runStateCommand(const Request& request);
    QByteArray frame(const QString& code, const QByteArray& body, bool spectrumBlockZero = false) const;

    ProbeModel& model_;
};

}  // namespace kestrel::sim
