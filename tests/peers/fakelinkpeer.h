#pragma once

// The local-link peer for tests: records the unterminated UTF-8 lines the
// client writes, as one run of bytes in arrival order.

#include "faketcppeer.h"

#include <QString>

class FakeLinkPeer : public FakeTcpPeer
{
    Q_OBJECT
public:
    using FakeTcpPeer::FakeTcpPeer;

    QString receivedText() const { return QString::fromUtf8(received()); }
};
