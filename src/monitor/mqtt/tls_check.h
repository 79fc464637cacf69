#pragma once
// Why a TLS connection to the broker failed, in words a user can act on.
// The MQTT library only says that the handshake failed; this makes one
// handshake of its own (Qt's TLS socket) with the same trust (CA file or the
// system's store) and the broker's host name, and reads what the certificate
// verifier said.
// Blocking: called from the connection's network thread only.

#include <QString>

namespace kestrel::monitor {

// "the broker's TLS certificate is not trusted (unable to get local issuer
// certificate)", "the host name 127.0.0.2 is not in the broker's TLS
// certificate", "the broker does not speak TLS on port 1883 (use mqtt://)",
// or an empty text when the handshake succeeded or the broker could not be
// reached at all.
QString DiagnoseTls(const QString& host, int port, const QString& caFile, const QString& caPath);

}  // namespace kestrel::monitor
