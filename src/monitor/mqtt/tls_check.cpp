#include "monitor/mqtt/tls_check.h"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <memory>

namespace kestrel::monitor {

namespace {

constexpr long kHandshakeTimeoutSeconds = 5;

// 0 for a host name, AF_INET or AF_INET6 for an address written out.
int AddressFamily(const QString& host)
{
    const QByteArray text = host.toLatin1();
    unsigned char buffer[sizeof(in6_addr)];
    if (inet_pton(AF_INET, text.constData(), buffer) == 1)
        return AF_INET;
    if (inet_pton(AF_INET6, text.constData(), buffer) == 1)
        return AF_INET6;
    return 0;
}

struct SslFree {
    void operator()(SSL_CTX* ctx) const { SSL_CTX_free(ctx); }
    void operator()(SSL* ssl) const { SSL_free(ssl); }
    void operator()(BIO* bio) const { BIO_free_all(bio); }
};

bool ExpectHost(SSL* ssl, const QString& host)
{
    X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
    const QByteArray name = host.toUtf8();
    if (AddressFamily(host) != 0)
        return X509_VERIFY_PARAM_set1_ip_asc(param, name.constData()) == 1;
    SSL_set_tlsext_host_name(ssl, name.constData());
    return X509_VERIFY_PARAM_set1_host(param, name.constData(), 0) == 1;
}

QString VerifierSays(long result, const QString& host)
{
    if (result == X509_V_ERR_HOSTNAME_MISMATCH || result == X509_V_ERR_IP_ADDRESS_MISMATCH)
        return QStringLiteral("the host name %1 is not in the broker's TLS certificate").arg(host);
    return QStringLiteral("the broker's TLS certificate is not trusted (%1)")
        .arg(QString::fromUtf8(X509_verify_cert_error_string(result)));
}

}  // namespace

QString DiagnoseTls(const QString& host, int port, const QString& caFile, const QString& caPath)
{
    std::unique_ptr<SSL_CTX, SslFree> ctx(SSL_CTX_new(TLS_client_method()));
    if (!ctx)
        return {};
    SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_NONE, nullptr);  // the result is read, not enforced
    const QByteArray file = caFile.toLocal8Bit(), path = caPath.toLocal8Bit();
    if (SSL_CTX_load_verify_locations(ctx.get(), file.isEmpty() ? nullptr : file.constData(),
                                      path.isEmpty() ? nullptr : path.constData())
        != 1) {
        ERR_clear_error();
        return QStringLiteral("the CA file %1 cannot be read").arg(caFile);
    }
    const QByteArray bracketed = (AddressFamily(host) == AF_INET6 ? QStringLiteral("[%1]:%2")
                                                                  : QStringLiteral("%1:%2"))
                                     .arg(host)
                                     .arg(port)
                                     .toUtf8();
    std::unique_ptr<BIO, SslFree> bio(BIO_new_connect(bracketed.constData()));
    if (!bio || BIO_do_connect(bio.get()) != 1) {
        ERR_clear_error();
        return {};
    }
    int fd = -1;
    BIO_get_fd(bio.get(), &fd);
    if (fd >= 0) {
        timeval timeout{kHandshakeTimeoutSeconds, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    }
    std::unique_ptr<SSL, SslFree> ssl(SSL_new(ctx.get()));
    if (!ssl || !ExpectHost(ssl.get(), host))
        return {};
    SSL_set_bio(ssl.get(), bio.get(), bio.get());
    BIO* owned = bio.release();
    Q_UNUSED(owned);  // the SSL object frees it now
    const int handshake = SSL_connect(ssl.get());
    const long result = SSL_get_verify_result(ssl.get());
    const unsigned long error = ERR_peek_last_error();
    ERR_clear_error();
    if (handshake == 1) {
        SSL_shutdown(ssl.get());
        return result == X509_V_OK ? QString() : VerifierSays(result, host);
    }
    if (result != X509_V_OK)
        return VerifierSays(result, host);
    if (ERR_GET_LIB(error) == ERR_LIB_SSL)
        return QStringLiteral("the broker does not speak TLS on port %1 (use mqtt://), or refused the handshake (%2)")
            .arg(port)
            .arg(QString::fromUtf8(ERR_reason_error_string(error)));
    return QStringLiteral("the broker does not speak TLS on port %1 (use mqtt://): it closed the connection during "
                          "the TLS handshake")
        .arg(port);
}

}  // namespace kestrel::monitor
