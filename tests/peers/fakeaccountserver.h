#pragma once

// The account and command server for tests: a TCP peer that speaks the
// account link's 20-byte little-endian headers and bodies.

#include "faketcppeer.h"

class FakeAccountServer : public FakeTcpPeer
{
    Q_OBJECT
public:
    using FakeTcpPeer::FakeTcpPeer;

    // word u32, kind u16, flag u16, two zero u16, time u32, length u32.
    static QByteArray header(quint16 kind, quint32 length, quint16 flag = 0, quint32 time = 0,
                             quint32 word = 0);
    static QByteArray packet(quint16 kind, const QByteArray &body = QByteArray(), quint16 flag = 0,
                             quint32 time = 0);

    void sendPacket(quint16 kind, const QByteArray &body = QByteArray(), quint16 flag = 0,
                    quint32 time = 0)
    {
        send(packet(kind, body, flag, time));
    }
};
