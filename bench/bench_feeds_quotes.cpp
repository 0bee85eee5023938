/*
 * Measures the path of pushed quotes at three depths: MarketInfo reading frames from memory, the
 * checksum alone, and a loopback TCP link with MarketInfo on its own thread. fillTable first
 * installs 5,500 stocks and the indices, and marketFrame builds frames whose ids match that table.
 * The first and last part read the same stream of 200 frames, so their rates can be compared. The
 * table is global and is emptied at the end, after the quote thread has stopped.
 */
#include "bench.h"

#include "crc16x25.h"
#include "globals.h"
#include "marketinfo.h"
#include "stocktable.h"

#include <QReadWriteLock>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QtEndian>
#include <QWriteLocker>

#include <atomic>
#include <cstring>

namespace {

constexpr int kStocks = 5500;

// A full table: ids 1..kStocks in load order, as loadStocks leaves it.
void fillTable()
{
    QWriteLocker lock(&stockTableLock);
    stockMap.clear();
    stockList.clear();
    indexMap.clear();
    // The table is indexed by id and ids start at 1, so it needs one slot more than there are
    // stocks; slot 0 stays StockIdNone.
    stockIdTable.assign(kStocks + 1, StockIdNone);
    for (int id = 1; id <= kStocks; ++id) {
        Stock s;
        s.id = id;
        // Odd ids give 600001, 600003 and so on, even ids 000003, 000005 and so on. No code
        // repeats, so each emplace inserts a new stock.
        s.code = QString::number((id % 2 ? 600000 : 1) + id).rightJustified(6, QLatin1Char('0'));
        s.preclose = s.price = s.currentPrice = 10.0f;
        // The list must point at the map's own element, because the local s is gone at the end of
        // each turn.
        Stock *kept = &stockMap.emplace(s.code, s).first->second;
        // Taken before the push_back, the list's size is the position the stock is about to get:
        // id 1 maps to 0.
        stockIdTable[size_t(id)] = qint32(stockList.size());
        stockList.push_back(kept);
    }
    for (int id = 60001; id <= 60008; ++id)
        defaultIndexCodes(id);
}

void clearTable()
{
    // The list holds pointers into the map, so both are emptied under one write lock and no reader
    // holding the lock finds one without the other.
    QWriteLocker lock(&stockTableLock);
    stockMap.clear();
    stockList.clear();
    stockIdTable.clear();
    indexMap.clear();
}

// One frame with a record for every stock and every index, as the server
// pushes a whole market; the changes vary with round.
QByteArray marketFrame(int round)
{
    const int records = kStocks + 8;
    QByteArray payload(records * MarketInfo::recordSize, Qt::Uninitialized);
    uchar *p = reinterpret_cast<uchar *>(payload.data());
    // The step of 12 bytes has to equal MarketInfo::recordSize, which sized the payload.
    for (int i = 0; i < records; ++i, p += 12) {
        // Record 5499 carries id 5500, record 5500 carries 60001 and the last one 60008, the index
        // ids that fillTable set up.
        const quint32 id = i < kStocks ? quint32(i + 1) : quint32(60001 + i - kStocks);
        // The change stays within -1000 to 999: record 100 of round 0 gives 3700 % 2000 - 1000 =
        // 700.
        const qint16 inc = qint16((i * 37 + round) % 2000 - 1000);
        // The ids stay below 65536, which leaves the upper half free for the other bits. Record 50
        // has id 51, 50 & 15 = 2 and bit 29 set, so its word is 0x20020033.
        qToLittleEndian<quint32>(id | (quint32(i & 15) << 16) | (i % 50 == 0 ? 1u << 29 : 0u), p);
        // Going through quint16 keeps a negative change from spreading its sign into the upper
        // half: -1000 and its half -500 pack to 0xFE0CFC18.
        qToLittleEndian<quint32>(quint32(quint16(inc)) | (quint32(quint16(inc / 2)) << 16), p + 4);
        const float amount = float(i) * 100.0f;
        quint32 bits;
        std::memcpy(&bits, &amount, 4);
        qToLittleEndian<quint32>(bits, p + 8);
    }
    QByteArray frame(MarketInfo::headerSize, Qt::Uninitialized);
    uchar *h = reinterpret_cast<uchar *>(frame.data());
    const uchar marker[4] = {0x66, 0xBB, 0x55, 0xAA};
    std::memcpy(h, marker, 4);
    qToLittleEndian<quint32>(quint32(payload.size()), h + 4);
    // The checksum covers the payload only, so it can be taken only once every record is written.
    qToLittleEndian<quint32>(qChecksum(payload.constData(), uint(payload.size())), h + 8);
    return frame + payload;
}

} // namespace

KELVANE_BENCH("feeds.quotes")
{
    fillTable();
    const int rounds = 200;
    QByteArray stream;
    for (int r = 0; r < rounds; ++r)
        stream += marketFrame(r);
    const double records = double(rounds) * (kStocks + 8);

    // The reader alone: frames found, checked and applied under the lock.
    {
        MarketInfo info;
        int frames = 0;
        // A payload is 5,508 * 12 = 66,096 bytes, more than one read, so every frame arrives in
        // pieces and info has to carry the unfinished part over to the next call.
        const auto pass = [&] {
            // Cut as the socket hands it over: 64 KiB reads.
            for (int at = 0; at < stream.size(); at += 65536)
                frames += info.receiveBytes(stream.constData() + at, qMin(65536, stream.size() - at));
        };
        pass(); // warms the caches and the clock of the core
        const int passes = 15;
        const Bench::Timing t = Bench::measure(pass, passes, 0);
        // One untimed pass and 15 timed ones make 200 * 16 = 3,200 frames. The count holds only if
        // measure calls pass exactly 15 times.
        if (frames != rounds * (passes + 1))
            Bench::report(QStringLiteral("frames lost by the reader"), rounds * (passes + 1) - frames, QString());
        Bench::report(QStringLiteral("records applied per second, reader on a table of %1 stocks").arg(kStocks),
                      records / (t.fastest / 1000.0), QStringLiteral("/s"),
                      QStringLiteral("best pass; median %1 M/s").arg(records / (t.median / 1000.0) / 1e6, 0, 'f', 1));
    }

    // The checksum alone, over the payload of one full-market frame.
    {
        const QByteArray frame = marketFrame(0);
        const char *payload = frame.constData() + MarketInfo::headerSize;
        const uint length = uint(frame.size() - MarketInfo::headerSize);
        // Writes to a volatile cannot be dropped, so the checksum results count as used.
        volatile quint16 sink = 0;
        const Bench::Timing t = Bench::measure([&] {
            for (int i = 0; i < 100; ++i)
                sink = qChecksum(payload, length);
        });
        Bench::report(QStringLiteral("qChecksum of a full-market payload"),
                      100.0 * length / (t.fastest / 1000.0) / 1e9, QStringLiteral("GB/s"), QStringLiteral("best run"));
        const Bench::Timing ours = Bench::measure([&] {
            for (int i = 0; i < 100; ++i)
                sink = crc16X25(payload, length);
        });
        Bench::report(QStringLiteral("crc16X25 of a full-market payload"),
                      100.0 * length / (ours.fastest / 1000.0) / 1e9, QStringLiteral("GB/s"), QStringLiteral("best run"));
    }

    // The whole link: a loopback server pushes the frames to MarketInfo on
    // its own thread, priceDriver received on that thread.
    {
        QTcpServer server;
        // Port 0 lets the system pick a free port, which serverPort() then gives to info.
        server.listen(QHostAddress::LocalHost, 0);
        marketServerHost = QStringLiteral("127.0.0.1"); // the bench's own loopback server
        QThread thread;
        // Created without a parent, since moveToThread refuses an object that has one; the
        // finished signal disposes of it instead.
        auto *info = new MarketInfo;
        info->setPort(server.serverPort());
        info->moveToThread(&thread);
        QObject::connect(&thread, &QThread::finished, info, &QObject::deleteLater);
        std::atomic<qint64> applied{0};
        // With no context object the lambda runs directly on the emitting quote thread while this
        // thread reads the count, hence the atomic. Relaxed order is enough for a bare counter.
        QObject::connect(info, &MarketInfo::priceDriver, [&applied](int) { applied.fetch_add(1, std::memory_order_relaxed); });
        thread.start();
        // Queued, so that connectServer runs on the quote thread, where info now lives.
        QMetaObject::invokeMethod(info, &MarketInfo::connectServer, Qt::QueuedConnection);
        if (server.waitForNewConnection(5000)) {
            QTcpSocket *peer = server.nextPendingConnection();
            // The wait counts priceDriver signals against the 1,100,000 stock records; the rate
            // below also includes the 1,600 index records.
            const qint64 stockRecords = qint64(rounds) * kStocks;
            QElapsedTimer t;
            t.start();
            for (int at = 0; at < stream.size(); at += 1 << 18) {
                peer->write(stream.constData() + at, qMin(1 << 18, stream.size() - at));
                // This thread runs no event loop, so each 256 KiB piece is pushed out here before
                // the next is queued.
                while (peer->bytesToWrite() > 0)
                    peer->waitForBytesWritten(1000);
            }
            while (applied.load() < stockRecords && t.elapsed() < 60000)
                QThread::usleep(100);
            const double ms = double(t.nsecsElapsed()) / 1e6;
            if (applied.load() < stockRecords)
                Bench::report(QStringLiteral("stock records not applied"), double(stockRecords - applied.load()), QString());
            Bench::report(QStringLiteral("records applied per second, over loopback TCP on the quote thread"),
                          records / (ms / 1000.0), QStringLiteral("/s"));
            Bench::report(QStringLiteral("full-market frames (%1 records) per second").arg(kStocks + 8),
                          rounds / (ms / 1000.0), QStringLiteral("/s"));
            delete peer;
        } else {
            Bench::report(QStringLiteral("quote link did not connect"), 0, QString());
        }
        // The thread has to end before this block does: a running QThread must not be destroyed,
        // and the lambda writes to applied, a local of this block.
        thread.quit();
        thread.wait();
        marketServerHost.clear();
    }
    clearTable();
}
