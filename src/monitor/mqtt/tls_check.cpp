#include "monitor/mqtt/tls_check.h"

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslError>
#include <QSslSocket>

namespace kestrel::monitor {

namespace {

constexpr int kHandshakeTimeoutMs = 5000;

QString VerifierSays(const QSslError& error, const QString& host)
{
    if (error.error() == QSslError::HostNameMismatch)
        return QStringLiteral("the host name %1 is not in the broker's TLS certificate").arg(host);
    return QStringLiteral("the broker's TLS certificate is not trusted (%1)").arg(error.errorString());
}

// The CA file's certificates, or the system's (a folder of them).
bool SetTrust(QSslSocket& socket, const QString& caFile, const QString& caPath)
{
    QSslConfiguration config = socket.sslConfiguration();
    if (!caFile.isEmpty()) {
        const QList<QSslCertificate> certificates = QSslCertificate::fromPath(caFile, QSsl::Pem);
        if (certificates.isEmpty())
            return false;
        config.setCaCertificates(certificates);
    } else if (!caPath.isEmpty()) {
        config.setCaCertificates(QSslCertificate::fromPath(caPath + QStringLiteral("/*"), QSsl::Pem,
                                                           QSslCertificate::PatternSyntax::Wildcard));
    }
    config.setPeerVerifyMode(QSslSocket::VerifyPeer);
    socket.setSslConfiguration(config);
    return true;
}

}  // namespace

QString DiagnoseTls(const QString& host, int port, const QString& caFile, const QString& caPath)
{
    QSslSocket socket;
    if (!SetTrust(socket, caFile, caPath))
        return QStringLiteral("the CA file %1 cannot be read").arg(caFile);
    socket.connectToHost(host, quint16(port));
    if (!socket.waitForConnected(kHandshakeTimeoutMs))
        return {};  // not reached at all: the caller says why
    socket.startClientEncryption();
    const bool encrypted = socket.waitForEncrypted(kHandshakeTimeoutMs);
    const QList<QSslError> errors = socket.sslHandshakeErrors();
    const QString said = socket.errorString();
    socket.abort();
    if (encrypted)
        return {};
    if (!errors.isEmpty()) {
        // Trust first: a certificate of an unknown issuer usually names another host too.
        for (const QSslError& e : errors) {
            if (e.error() != QSslError::HostNameMismatch)
                return VerifierSays(e, host);
        }
        return VerifierSays(errors.first(), host);
    }
    return QStringLiteral("the broker does not speak TLS on port %1 (use mqtt://): %2").arg(port).arg(said);
}

}  // namespace kestrel::monitor
