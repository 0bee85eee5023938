#pragma once

// The realtime quote server for tests: a TCP peer that pushes quote frames
// byte for byte (marker 66 BB 55 AA, u32 length, u32 checksum field, the
// payload of 12-byte records, all little-endian), garbage and frames cut
// into pieces that arrive in separate reads.

#include "faketcppeer.h"

#include <QList>

class FakeQuoteServer : public FakeTcpPeer
{
    Q_OBJECT
public:
    using FakeTcpPeer::FakeTcpPeer;

    // Flag bits of a stock record's first word.
    static constexpr quint32 atLimitDownBit = 1u << 28;
    static constexpr quint32 atLimitUpBit = 1u << 29;
    static constexpr quint32 openedAtLimitBit = 1u << 30;
    static constexpr quint32 singlePriceQuoteBit = 1u << 31;

    // One record of three words.
    static QByteArray record(quint32 w0, quint32 w1, quint32 w2);
    // A stock record: inc and openinc in hundredths of a percent, whitetype
    // 0-15, flags an OR of the bits above, amountbuy1 as raw float bits.
    static QByteArray stockRecord(quint16 id, qint16 inc100, qint16 openinc100 = 0,
                                  int whitetype = 0, quint32 flags = 0,
                                  quint32 amountbuy1Bits = 0);
    // An index record: inc in hundredths, volume x 100, price.
    static QByteArray indexRecord(quint16 id, qint16 inc100, qint32 volume100, float price);
    static quint32 floatBits(float f);

    // The 12-byte header as given.
    static QByteArray header(quint32 length, quint32 checksumField);
    // A whole frame; the checksum field is qChecksum of the payload.
    static QByteArray frame(const QByteArray &payload);
    // A whole frame with the checksum field given.
    static QByteArray frame(const QByteArray &payload, quint32 checksumField);
    // Bytes that never hold the marker.
    static QByteArray garbage(int size);

    void sendFrame(const QByteArray &payload) { send(frame(payload)); }
    // Sends each piece with a pause after it, so that each arrives in a read
    // of its own.
    void sendPieces(const QList<QByteArray> &pieces, int pauseMs = 25);
};
