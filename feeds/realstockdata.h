#pragma once

// The 网际风 channel: quotes, chart history and market figures from the
// outside quote program through its library Stock.dll (stockdll.h).
//
// Two RealStockData objects exist:
//  - the hub, realStockData: made before main, on the GUI thread, never
//    destroyed. The parser emits every table and chart signal on it, so the
//    main window and the chart pages connect to it and get queued deliveries
//    from whichever thread parsed.
//  - the worker, realStockDataWorker: made by the main window and moved to a
//    thread of its own; the library is loaded, started and asked there, and
//    askdata reaches it queued.
//
// Program-wide state and its guards:
//  - stockDllRunning, stockDllInitialized: atomic flags, read on all threads.
//  - chartDataRequestTimes, pendingSourcePeriods: guarded by
//    chartRequestMutex (chart pages add on the GUI thread, the parser removes
//    on the worker or the library's thread).
//  - stockDllRequestNumber: atomic.

#include "klinedata.h"
#include "min5tomin15.h"
#include "stockdll.h"

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVector>

#include <atomic>
#include <memory>

class QProcess;

// A pending chart request: what was sent for one request key, and when.
struct ChartRequestEntry
{
    QString code;           // normalised (normalizeIndexCode)
    QString sourcePeriod;   // "1m", "5m" or "1d"
    qint32 count = 0;
    QSet<QString> chartPeriods; // periods the pages asked for
    QSet<QString> consumerKeys;
    qint64 time = 0;        // Clock::monotonicMs() when it was sent
};

extern std::atomic<bool> stockDllRunning;     // the channel is on
extern std::atomic<bool> stockDllInitialized; // started and asked once; never cleared
extern QMutex chartRequestMutex;
extern QHash<QString, ChartRequestEntry> chartDataRequestTimes;
extern QHash<QString, QSet<QString>> pendingSourcePeriods;
extern std::atomic<qint32> stockDllRequestNumber; // starts at 90000

class RealStockData : public QObject
{
    Q_OBJECT
public:
    static constexpr qint32 bufferSize = 20480000;

    explicit RealStockData(QObject *parent = nullptr);
    // Clears stockDllRunning; the library stays loaded.
    ~RealStockData() override;

    // The library's Ask is resolved.
    bool hasAskEntry() const;
    // Asks the library and parses a positive answer (mode 3 without the
    // queue); the answer length, 0 without an ask entry or a buffer.
    int ask(const QString &request);
    // Converts "<appdir>/data/<PP>/Min5/<code>.lc5" into
    // "<appdir>/data/<PP>/Min15/<code>.t15"; code carries "SH" or "SZ".
    void convertMin5ToMin15(const QString &code);

    // Waits for Stock.exe to start and to finish; 30,000 ms each by default.
    void setCompanionTimeout(int ms) { m_companionTimeoutMs = ms; }

    qint32 lastAnswerLength = 1;
    // Set on the hub after the first finance answer; cleared on the hub when
    // an initialisation resolves the library's entry points.
    std::atomic<bool> financeLoaded{false};
    // The bars of the five-minute file being converted.
    QVector<LcBar> conversionBars;

public slots:
    // 0 start Stock.exe, then initialise; 1 initialise; 2 pause the channel;
    // 3 ask request and parse; 4 convert every stock's five-minute file.
    void askdata(const QString &request, int mode);

signals:
    void wjfConnectionReady();
    // Stock.dll is there but cannot be used (not loaded, its functions
    // missing, or Start refused): the reason to show. Once per initialise.
    void wjfConnectionFailed(QString reason);
    void realDataFinished(int);
    void priceDriver(int);
    void chartM1Updated(QString codeWithMarket, bool fullReload);
    void chartHistoryReady(QString codeWithMarket, QString period, bool isIndex,
                           QVector<ChartShow::KLineData> bars);
    void chartQuoteUpdated(QString codeWithMarket, bool isIndex, qlonglong epochSecs, double open,
                           double high, double low, double close, double cumulativeVolume,
                           double cumulativeAmount);

private:
    void initialise();
    bool loadStockDll(QString *reason);
    void startCompanion();
    void convertAll();

    StockDllLibrary m_library;
    std::unique_ptr<char[]> m_answerBuffer;
    QProcess *m_companion = nullptr;
    int m_companionTimeoutMs = 30000;
};

// The hub, made before main on the GUI thread.
extern RealStockData *const realStockData;
// The worker; null until the main window makes it. Set once at start-up.
extern std::atomic<RealStockData *> realStockDataWorker;

// Receives the library's messages (any thread); always returns 1.
int STOCKDLL_CALL onStockDllMessage(const char16_t *kind, const void *data, int length);

// Codes: the chart pages and the stock table use the normalised form,
// the library its own.
QString normalizeIndexCode(const QString &code); // SH000001 → SH999999, SZ399905/SZ399300 → SH…
QString toStockDllCode(const QString &code);      // SH999999 → SH000001, SH399905/SH399300 → SZ…
bool isIndexCode(const QString &code);            // SH000…, SH399…, SH999…, SZ399…

// Periods: the library delivers "1m", "5m" and "1d" bars.
QString sourcePeriodOf(const QString &chartPeriod); // empty: no request
QString requestKindName(const QString &sourcePeriod);
qint32 defaultBarCount(const QString &chartPeriod);
QString chartRequestKey(const QString &code, const QString &sourcePeriod, qint32 count);

// The first request after a start.
QString stockDllInitRequest();
// A bar request with the next request number; empty when the kind is
// unknown or the code is not "SH"/"SZ" and six digits.
QString buildStockRequest(const QString &code, const QString &sourcePeriod, qint32 count);

// Asks for bar history; identical requests within five seconds are merged.
// True when a request went out; false when none did (the channel not
// ready, a period or code it cannot ask for, or merged into one under way,
// whose answer may already be lost).
bool requestChartData(const QString &code, const QString &period, bool forceReload,
                      const QString &consumerKey, int count);
void clearChartDataRequests();
bool isStockDllReady();
// Queued to the worker's askdata(request, 3); without a worker the hub asks
// on the calling thread.
void postStockDllRequest(const QString &request);
