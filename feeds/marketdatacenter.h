#pragma once

// The one place chart views get bars from the bar server. A view asks with
// requestBars and gets a token at once; the bars follow by barsReady (or
// barsFailed) carrying the view's consumer id and that token. Every consumer
// sees every signal and keeps only its own id with a token it holds.
//
// The broker answers from its caches on the next event-loop turn, merges
// requests that need the same server request, keeps one request on the wire,
// builds week..year bars from one day reply, retries failures with a growing
// delay, and drops everything when the server announces new data.
//
// Failures a view hears of: a reply without data (historyLoadFinished, then
// barsFailed "no data: ..."), and a request the server left unanswered for
// the in-flight time-out, counted from the send or the last byte the link
// brought (barsFailed "timed out: ...", once per waiter; the
// waiter stays and is answered by the retry with the same token). Connect
// failures and socket errors are retried silently.
//
// A reply carries no request id, so the broker keeps one request on the
// link and matches a reply to it by command (stock or index), code and
// period. A request given up before its reply came (a time-out, a failure,
// command 68 asking it again) takes its link with it: its reply is never
// read, so it cannot answer the next request of the same instrument.
//
// GUI thread only; no locks.
//
// Request key: sym:netPeriod:times:cmd, plus :count when the count is negative.
// Cache keys: "d:sym:periodId:cmd" (latest bars as a view of that period gets
// them), "n:sym:netPeriod:cmd" (the last server reply without an anchor),
// "dt:sym:periodId:times:cmd" (bars of an anchored request).

#include "klinedata.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

class NetClient;

// One requestBars call waiting for an answer.
struct BarWaiter
{
    QString consumerId;
    quint64 token = 0;
    int count = 0;    // as asked, 0 replaced by 1
    int periodId = 0; // the period the caller wants the bars as
    bool toldOfTimeout = false; // barsFailed already reported a time-out to it
};

// One server request that one or more views wait for.
struct BarRequestEntry
{
    bool inFlight = false;
    bool queued = false;
    int wantCount = 0; // largest positive count since the last answer, or the latest negative one
    int retries = 0;   // failures since the last answer
    short cmd = 51;
    QList<BarWaiter> waiters;
    QSet<QString> consumers; // every consumer id that ever asked
};

class MarketDataCenter : public QObject
{
    Q_OBJECT
public:
    static constexpr int DefaultPort = 5558;
    static constexpr int DefaultInFlightTimeoutMs = 8000;
    static constexpr int DefaultRetryStepMs = 300;
    static constexpr int DefaultRetryCapMs = 5000;
    static constexpr int CommandDataChanged = 68;

    // The singleton, made on the first call. It hangs under the application
    // object when there is one (else under parent) and moves there later.
    static MarketDataCenter *instance(QObject *parent = nullptr);
    // Deletes the singleton so the next instance() starts afresh (tests).
    static void resetInstance();

    // Returns the token the answer will carry; 0 (and no signal) when the
    // symbol holds no digits. A cached answer is posted, never emitted
    // inside this call. A negative count asks for bars after the anchor
    // date times and never reads a cache.
    quint64 requestBars(const QString &consumerId, const QString &symbol, int netPeriod, int count,
                        uint times, int periodId, short cmd);
    // Forgets "d:sym:periodId:cmd" and "n:sym:netPeriod:cmd", so the next
    // request of these bars reaches the server.
    void dropCachedBars(const QString &symbol, int netPeriod, int periodId, short cmd);
    // Points the client at the bar server; a port that is no server port
    // (isServerPort: 1..65534, as the settings take them) gives the
    // configured bar port (Server/barport, 5558 unless set), an empty host
    // 127.0.0.1. Until this is called, requests go to 127.0.0.1 on the
    // configured bar port. A request on a link to another server is asked
    // again of the new one at once.
    void setServer(const QString &host, int port);
    QString serverHost() const { return m_host; }
    int serverPort() const;

    // Time-outs and retry delays, shortened in tests.
    void setInFlightTimeout(int ms);
    void setRetryDelays(int stepMs, int capMs);
    void setConnectTimeout(int ms);

    // The cached bars of a cache key (see above); empty when absent.
    QVector<ChartShow::KLineData> cachedBars(const QString &key) const;
    bool hasCachedBars(const QString &key) const;

    // Digits only, padded on the left to six; empty when there are none.
    static QString normalizeSymbol(const QString &symbol);

signals:
    // netPeriod carries the period the waiter wanted (its periodId, or the
    // server code when that was negative); data may hold more than requestNum.
    void barsReady(QString consumerId, qulonglong token, QString symbol, int netPeriod,
                   int requestNum, QVector<ChartShow::KLineData> data);
    void barsFailed(QString consumerId, qulonglong token, QString msg);
    void historyLoadFinished(QString consumerId, QString symbol, int netPeriod);
    void cacheInvalidated(uint updateTimes);

private slots:
    void onNetDataReceived(uint code, short period, short cmd, QByteArray data);
    void onHistoryLoadFinished(uint code, short period, short cmd);
    void onNetError(QString msg);
    void onCommandReceived(short cmd, uint times, uint code, QByteArray payload);
    void onInFlightTimeout();

private:
    explicit MarketDataCenter(QObject *parent);

    struct KeyParts
    {
        QString sym;
        int netPeriod = 0;
        uint times = 0;
        short cmd = 51;
    };
    static bool splitKey(const QString &key, KeyParts &parts);

    void pumpQueue();
    // True when the request went to the server, false when it was answered
    // from the cache or there was nothing to send.
    bool dispatchRequest(const QString &key);
    void deliver(const KeyParts &k, const QList<BarWaiter> &waiters,
                 const QVector<ChartShow::KLineData> &bars);
    // Clears busy and the in-flight key when a reply matches; false when it does not.
    bool takeInFlight(uint code, short period, short cmd, QString &key, KeyParts &parts);
    // Forgets the request on the wire; its link goes with it (see above).
    void abandonInFlight();
    void enqueue(const QString &key, BarRequestEntry &entry);
    void postPump(int delayMs);

    NetClient *m_client = nullptr;
    QString m_host;
    int m_port = 0; // 0 until setServer: the configured bar port
    QHash<QString, BarRequestEntry> m_requests;
    QHash<QString, QVector<ChartShow::KLineData>> m_barCache;      // "d:" and "n:"
    QHash<QString, QVector<ChartShow::KLineData>> m_anchoredCache; // "dt:"
    QStringList m_queue;
    bool m_busy = false;
    QString m_inFlightKey;
    quint64 m_nextToken = 1;
    QTimer m_inFlightTimer;
    int m_retryStepMs = DefaultRetryStepMs;
    int m_retryCapMs = DefaultRetryCapMs;
};
