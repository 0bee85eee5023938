/*
 * Accepts bar requests over TCP, cuts them out of each link's byte stream, records them and
 * answers from records stored beforehand under command, code and period. onReadyRead() parses
 * Request values, which go straight to answer() or, in silence, wait in m_pending for
 * answerPending(). answer() takes the bytes from replyFor(), then stalls them, holds them for
 * merging or hands them to send(), which may spread them over timers. Pushed commands go through
 * writeRaw() and skip those steps. refuse() and resume() rely on an earlier listen() for the
 * address and port they reuse.
 */
#include "fakebarserver.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtEndian>

#include <cstring>

namespace {

constexpr int HeaderSize = 20;
constexpr int RecordSize = 32;

QString barsKey(quint16 cmd, quint32 code, quint16 period)
{
    return QStringLiteral("%1:%2:%3").arg(cmd).arg(code).arg(period);
}

void putFloat(uchar *p, float value)
{
    quint32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    qToLittleEndian<quint32>(bits, p);
}

// yyyymmdd of a record: day layouts carry it as it stands, minute layouts
// (periods 0-3 and 9) as a packed date.
quint32 recordDateKey(quint16 period, const char *record)
{
    const auto *p = reinterpret_cast<const uchar *>(record);
    if (period <= 3 || period == 9) {
        const quint16 packed = qFromLittleEndian<quint16>(p);
        // Year since 1990 in the top 7 bits, month in 4, day in 5: 17519 gives 34, 3 and 15, so
        // 20240315.
        return quint32(1990 + (packed >> 9)) * 10000 + ((packed >> 5) & 0x0f) * 100 + (packed & 0x1f);
    }
    return qFromLittleEndian<quint32>(p);
}

} // namespace

FakeBarServer::FakeBarServer(QObject *parent) : QObject(parent), m_server(new QTcpServer(this))
{
    // Request::atMs counts from construction, not from listen().
    m_clock.start();
    connect(m_server, &QTcpServer::newConnection, this, &FakeBarServer::onNewConnection);
}

FakeBarServer::~FakeBarServer()
{
    // Runs while m_clients and m_inbox still exist, since the socket handlers touch both.
    disconnectClients();
}

bool FakeBarServer::listen(const QHostAddress &address, quint16 port)
{
    if (!m_server->listen(address, port))
        return false;
    m_address = address;
    // Asked of the server because port 0 lets the system choose; resume() needs the real number.
    m_port = m_server->serverPort();
    return true;
}

void FakeBarServer::setBars(quint16 cmd, quint32 code, quint16 period, const QByteArray &records)
{
    // A second call with the same key replaces the earlier records.
    m_bars.insert(barsKey(cmd, code, period), records);
}

void FakeBarServer::setSplitWrites(int parts, int gapMs)
{
    m_splitParts = qMax(1, parts);
    m_splitGapMs = qMax(0, gapMs);
}

void FakeBarServer::refuse()
{
    const bool wasListening = m_server->isListening();
    m_server->close();
    // The server has closed by now, so the port is free to be held; a repeated refuse() skips
    // this.
    if (wasListening)
        m_closedPort.hold(m_port, m_address.toIPv4Address());
    disconnectClients();
}

bool FakeBarServer::resume()
{
    if (m_server->isListening())
        return true;
    // The held port must be let go before the server can bind it again.
    m_closedPort.release();
    return m_server->listen(m_address, m_port);
}

void FakeBarServer::disconnectClients()
{
    // The loop walks a copy, so m_clients is already empty while the sockets are torn down.
    const auto clients = m_clients;
    m_clients.clear();
    for (const QPointer<QTcpSocket> &socket : clients) {
        if (socket) {
            // Cut off before abort(), whose disconnected signal would otherwise run the handler
            // from onNewConnection() as well.
            socket->disconnect(this);
            socket->abort();
            socket->deleteLater();
        }
    }
    // Keys are raw pointers, so a leftover entry could pass half a request to a new socket at the
    // same address.
    m_inbox.clear();
}

void FakeBarServer::onNewConnection()
{
    // One signal may stand for several waiting connections, so the queue is drained.
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        ++m_connections;
        m_clients.append(socket);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_inbox.remove(socket);
            m_clients.removeAll(socket);
            socket->deleteLater();
        });
    }
}

void FakeBarServer::onReadyRead(QTcpSocket *socket)
{
    QList<Request> arrived;
    {
        // This reference lives only in the inner block: a listener that calls disconnectClients()
        // later clears the hash it points into.
        QByteArray &inbox = m_inbox[socket];
        inbox.append(socket->readAll());
        // One read may bring several requests or part of one; an incomplete tail stays in the
        // inbox for the next read.
        while (inbox.size() >= HeaderSize) {
            const uchar *p = reinterpret_cast<const uchar *>(inbox.constData());
            Request r;
            r.cmd = qFromLittleEndian<quint16>(p);
            r.period = qFromLittleEndian<quint16>(p + 2);
            r.count = qFromLittleEndian<qint16>(p + 4);
            r.times = qFromLittleEndian<quint32>(p + 8);
            r.code = qFromLittleEndian<quint32>(p + 12);
            r.length = qFromLittleEndian<quint32>(p + 16);
            // Summed in 64 bits: in 32 bits a length of 4294967295 plus 20 would wrap to 19 and
            // pass as complete.
            if (quint64(inbox.size()) < quint64(HeaderSize) + r.length)
                break;
            r.raw = inbox.left(HeaderSize);
            r.atMs = m_clock.elapsed();
            inbox.remove(0, HeaderSize + int(r.length));
            arrived.append(r);
        }
    }
    // Listeners may drop the clients; the socket is guarded from here on.
    QPointer<QTcpSocket> guard(socket);
    for (const Request &r : qAsConst(arrived)) {
        // Recorded and, unless silent, answered before the signal, so a listener finds the request
        // in requests(). m_silent is read anew for each one, as a listener may switch it.
        m_requests.append(r);
        if (m_silent)
            m_pending.append(qMakePair(guard, r));
        else if (guard)
            answer(guard, r);
        emit requestReceived();
    }
}

void FakeBarServer::answerPending(int n)
{
    const int take = n < 0 ? m_pending.size() : qMin(n, m_pending.size());
    // Taken off the queue before answering. Requests whose link is gone get no answer but still
    // count towards n.
    const auto pending = m_pending.mid(0, take);
    m_pending = m_pending.mid(take);
    for (const auto &item : pending) {
        if (item.first)
            answer(item.first, item.second);
    }
}

QByteArray FakeBarServer::replyFor(const Request &request) const
{
    // An unknown key yields no records, so the reply is a bare header with count 0.
    QByteArray records = m_bars.value(barsKey(request.cmd, request.code, request.period));
    const int n = records.size() / RecordSize;
    int take = 0;
    if (request.count > 0) {
        int end = n;
        // Steps back over records dated after the anchor, which relies on records stored oldest
        // first. With 10 records, 2 of them too late, and count 3, end is 8 and records 5 to 7 go
        // out.
        while (m_anchorsEndHistory && request.times != 0 && end > 0
               && recordDateKey(request.period, records.constData() + (end - 1) * RecordSize) > request.times)
            --end;
        take = qMin<int>(request.count, end);
        records = records.mid((end - take) * RecordSize, take * RecordSize);
    } else if (request.count < 0) {
        // Bars after the anchor day, the oldest first.
        int first = 0;
        // With 10 records, 4 of them dated up to the anchor, and count -2, first stops at 4 and
        // records 4 and 5 go out; the reply's count is a positive 2.
        while (request.times != 0 && first < n
               && recordDateKey(request.period, records.constData() + first * RecordSize) <= request.times)
            ++first;
        take = qMin<int>(-request.count, n - first);
        records = records.mid(first * RecordSize, take * RecordSize);
    } else {
        records.clear();
    }
    const quint32 code = m_replyCode ? m_replyCode : request.code;
    return header(request.cmd, request.period, qint16(take), request.times, code,
                  quint32(records.size()))
           + records;
}

void FakeBarServer::answer(QTcpSocket *socket, const Request &request)
{
    if (m_stallCount > 0) {
        --m_stallCount;
        // A stalled reply bypasses merging and splitting, and leaves replies already held
        // untouched.
        socket->write(replyFor(request).left(m_stallBytes));
        socket->flush();
        return;
    }
    // One buffer serves all links, and the joined bytes go to the socket of the request that fills
    // the count. With a merge count of 3, two calls return here and the third sends.
    m_held += replyFor(request);
    if (++m_heldCount < m_mergeCount)
        return;
    const QByteArray bytes = m_held;
    m_held.clear();
    m_heldCount = 0;
    send(socket, bytes);
}

void FakeBarServer::send(QTcpSocket *socket, const QByteArray &bytes)
{
    if (m_splitParts <= 1 || bytes.size() < 2) {
        socket->write(bytes);
        socket->flush();
        return;
    }
    const int parts = qMin(m_splitParts, bytes.size());
    // Rounded up so no byte is left over: 52 bytes in 3 parts go as 18, 18 and 16. It can also
    // mean fewer writes, as 5 bytes in 4 parts go as 2, 2 and 1.
    const int step = (bytes.size() + parts - 1) / parts;
    QPointer<QTcpSocket> target(socket);
    for (int i = 0, at = 0; at < bytes.size(); ++i, at += step) {
        const QByteArray chunk = bytes.mid(at, step);
        // Even the first chunk waits for the event loop, so send() returns before anything is
        // written; the guarded pointer covers a socket deleted meanwhile.
        QTimer::singleShot(i * m_splitGapMs, this, [target, chunk] {
            if (target) {
                target->write(chunk);
                target->flush();
            }
        });
    }
}

void FakeBarServer::pushCommand(quint16 number, quint32 times, quint32 code,
                                const QByteArray &payload)
{
    // The command number travels in the period field, and count is 0.
    writeRaw(header(52, number, 0, times, code, quint32(payload.size())) + payload);
}

void FakeBarServer::writeRaw(const QByteArray &bytes)
{
    for (const QPointer<QTcpSocket> &socket : qAsConst(m_clients)) {
        if (socket) {
            socket->write(bytes);
            socket->flush();
        }
    }
}

QByteArray FakeBarServer::header(quint16 cmd, quint16 period, qint16 count, quint32 times,
                                 quint32 code, quint32 length)
{
    // Bytes 6 and 7 are not written below and stay zero.
    QByteArray out(HeaderSize, '\0');
    uchar *p = reinterpret_cast<uchar *>(out.data());
    qToLittleEndian<quint16>(cmd, p);
    qToLittleEndian<quint16>(period, p + 2);
    qToLittleEndian<qint16>(count, p + 4);
    qToLittleEndian<quint32>(times, p + 8);
    qToLittleEndian<quint32>(code, p + 12);
    qToLittleEndian<quint32>(length, p + 16);
    return out;
}

QByteArray FakeBarServer::dayRecord(qint32 date, qint32 open, qint32 high, qint32 low,
                                    qint32 close, float amount, quint32 volume)
{
    // Filled in a local array: GCC 12 misreads writes through QByteArray::data().
    uchar p[RecordSize] = {};
    qToLittleEndian<qint32>(date, p);
    qToLittleEndian<qint32>(open, p + 4);
    qToLittleEndian<qint32>(high, p + 8);
    qToLittleEndian<qint32>(low, p + 12);
    qToLittleEndian<qint32>(close, p + 16);
    // Amount is a float among integer fields; bytes 28 to 31 stay zero.
    putFloat(p + 20, amount);
    qToLittleEndian<quint32>(volume, p + 24);
    return QByteArray(reinterpret_cast<const char *>(p), RecordSize);
}

QByteArray FakeBarServer::minuteRecord(int year, int month, int day, int minutes, float open,
                                       float high, float low, float close, float amount,
                                       quint32 volume)
{
    // Filled in a local array: GCC 12 misreads writes through QByteArray::data().
    uchar p[RecordSize] = {};
    // The inverse of recordDateKey(), so both must change together. Seven bits of year reach from
    // 1990 to 2117.
    const quint16 packed = quint16(((year - 1990) & 0x7f) << 9 | (month & 0x0f) << 5 | (day & 0x1f));
    qToLittleEndian<quint16>(packed, p);
    qToLittleEndian<quint16>(quint16(minutes), p + 2);
    putFloat(p + 4, open);
    putFloat(p + 8, high);
    putFloat(p + 12, low);
    putFloat(p + 16, close);
    putFloat(p + 20, amount);
    qToLittleEndian<quint32>(volume, p + 24);
    return QByteArray(reinterpret_cast<const char *>(p), RecordSize);
}

QByteArray FakeBarServer::daySeries(const QDate &first, int n, qint32 base)
{
    QByteArray out;
    out.reserve(n * RecordSize);
    QDate d = first;
    for (int i = 0; i < n; ++i) {
        // Moves Saturday and Sunday on to Monday, for the first date and after each step: from
        // 20240316, a Saturday, the first record is dated 20240318.
        while (d.dayOfWeek() > 5)
            d = d.addDays(1);
        const qint32 date = d.year() * 10000 + d.month() * 100 + d.day();
        // With base 1000 the third record opens at 1002, peaks at 1022, bottoms at 992, closes at
        // 1007 and has amount 3000.
        const qint32 price = base + i;
        out += dayRecord(date, price, price + 20, price - 10, price + 5, 1000.0f * (i + 1), 100);
        d = d.addDays(1);
    }
    return out;
}
