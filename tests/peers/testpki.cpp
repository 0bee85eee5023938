/*
 * Runs the openssl program three times in one folder to make a self-signed authority, a server key
 * with its signing request, and a server certificate signed by that authority, then loads the
 * results into the caller's TestPki. The steps hand data on through files in that folder, so their
 * order matters. The first failure ends the work with a reason in *error, which stays untouched on
 * success.
 */
#include "testpki.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

namespace {

bool run(const QString &openssl, const QString &dir, const QStringList &args, QString *error)
{
    QProcess p;
    p.setWorkingDirectory(dir);
    // openssl reports its errors on stderr; merging the channels gets them into the message read
    // below.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(openssl, args);
    // waitForFinished is false both when the program did not start and when it still runs after 20
    // seconds; in the second case p's destructor kills it.
    if (!p.waitForFinished(20000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        *error = QStringLiteral("openssl %1: %2").arg(args.value(0), QString::fromLocal8Bit(p.readAll()));
        return false;
    }
    return true;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    // An unreadable file gives an empty array, which parses to a null certificate or key and is
    // caught at the end of make().
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

bool TestPki::make(const QString &dir, TestPki *pki, QString *error)
{
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (openssl.isEmpty()) {
        *error = QStringLiteral("openssl is not installed");
        return false;
    }
    {
        // The block closes and so flushes the file before openssl reads it in the signing step.
        QFile ext(QDir(dir).filePath(QStringLiteral("server.ext")));
        if (!ext.open(QIODevice::WriteOnly)
            || ext.write("basicConstraints=CA:FALSE\n"
                         "keyUsage=critical,digitalSignature\n"
                         "extendedKeyUsage=serverAuth\n"
                         "subjectAltName=DNS:localhost,IP:127.0.0.1\n")
                   < 0) {
            *error = QStringLiteral("cannot write server.ext");
            return false;
        }
    }
    // Shared by both key-making steps. Without -nodes openssl would ask for a passphrase, and the
    // key could not be loaded without one.
    const QStringList ec = {QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                            QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
    if (!run(openssl, dir,
             QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ec
                 + QStringList{QStringLiteral("-keyout"), QStringLiteral("ca.key"), QStringLiteral("-out"),
                               QStringLiteral("ca.crt"), QStringLiteral("-days"), QStringLiteral("2"),
                               QStringLiteral("-subj"), QStringLiteral("/CN=kelvane test authority"),
                               QStringLiteral("-addext"), QStringLiteral("basicConstraints=critical,CA:TRUE"),
                               QStringLiteral("-addext"), QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")},
             error))
        return false;
    if (!run(openssl, dir,
             QStringList{QStringLiteral("req")} + ec
                 + QStringList{QStringLiteral("-keyout"), QStringLiteral("server.key"), QStringLiteral("-out"),
                               QStringLiteral("server.csr"), QStringLiteral("-subj"), QStringLiteral("/CN=localhost")},
             error))
        return false;
    // The request holds only a subject and a key; the names clients check come from server.ext.
    if (!run(openssl, dir,
             {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), QStringLiteral("server.csr"),
              QStringLiteral("-CA"), QStringLiteral("ca.crt"), QStringLiteral("-CAkey"), QStringLiteral("ca.key"),
              QStringLiteral("-set_serial"), QStringLiteral("1"), QStringLiteral("-days"), QStringLiteral("2"),
              QStringLiteral("-extfile"), QStringLiteral("server.ext"), QStringLiteral("-out"),
              QStringLiteral("server.crt")},
             error))
        return false;

    pki->authority = QSslCertificate(readAll(QDir(dir).filePath(QStringLiteral("ca.crt"))), QSsl::Pem);
    pki->server = QSslCertificate(readAll(QDir(dir).filePath(QStringLiteral("server.crt"))), QSsl::Pem);
    pki->serverKey = QSslKey(readAll(QDir(dir).filePath(QStringLiteral("server.key"))), QSsl::Ec, QSsl::Pem);
    // The fields are already assigned here, so after this failure pki may be partly filled.
    if (pki->authority.isNull() || pki->server.isNull() || pki->serverKey.isNull()) {
        *error = QStringLiteral("the certificates made by openssl cannot be read");
        return false;
    }
    return true;
}
