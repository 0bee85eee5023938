#pragma once

// Throw-away certificates for HTTPS tests, made by the openssl program at
// test time: a certificate authority and a server certificate it signed for
// "localhost" and 127.0.0.1, valid for two days. Nothing is trusted unless a
// test hands the authority to the client itself.

#include <QSslCertificate>
#include <QSslKey>
#include <QString>

struct TestPki
{
    QSslCertificate authority;
    QSslCertificate server;
    QSslKey serverKey;

    // Makes a new authority and server certificate in dir (files ca.*,
    // server.*). False with a reason when openssl is missing or fails.
    static bool make(const QString &dir, TestPki *pki, QString *error);
};
