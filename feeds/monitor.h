#pragma once

// Monitor: the client of the maker's web API (webApiBaseUrl, netcomm.h).
//
// Every request is synchronous: httpRequest() makes its own access manager
// on the calling thread and waits in a local event loop for the reply until
// the link has been silent for requestTimeout() (15 s), or the close gives
// it up (giveUpRequests). Only a whole body with status 200 counts: a
// body shorter than its Content-Length, or a link that fails after the
// status arrived, is a failure like any other. Failures come back empty with
// a debug line and leave every table as it was.
//
// The main window moves its Monitor to a thread of its own. The periodic
// requests (getdatas with 1 and 9, the intraday slots) reach it there as
// queued calls; the login, the model list and the other downloads are direct
// calls from the GUI thread.
//
// Guard: one request at a time per client. Every request (getdatas, the
// intraday slots, httpRequest, fetchLimitupList, fetchNewStocks and the
// downloads) holds the client's request lock from start to end, so a
// GUI-thread request and a queued one never overlap and the client's members
// (currentKind, the intraday fields and buffers) are only touched under it.
//  - A thread that finds the lock taken by another thread waits: the
//    client's own thread blocks (its queued calls keep their order); any
//    other thread (the GUI) keeps processing its events while it waits, as
//    it does during its own request.
//  - A request made on a thread that is already inside a request of this
//    client (re-entered from the local event loop) does not nest: on the
//    client's own thread it is queued to run after the current one; on any
//    other thread it is refused (debug line, empty result or false). A
//    refused login leaves webLoginSucceeded false, as every other outcome.
//  - A caller on another thread (the GUI) asks insideRequest() before it
//    starts something that needs a request of its own, or that must not run
//    while one waits below it (the close); requestsEnded() tells it when its
//    thread is out of the last one.
//  - Tables the handlers replace have their own guards: todayLimitupRows and
//    limitupDaySummary are swapped under todayLimitupMutex, stock records are
//    read and written under stockTableLock. Lock order: the request lock
//    first; never call a request while holding stockTableLock or
//    todayLimitupMutex.
//  - pendingDates, pendingDateCount and adjustStartDate belong to the GUI
//    thread, as do modelList, the values of webapistate.h, daySnapshotStocks,
//    daySnapshotHeader (webapifiles.h) and marketBreadthDays: the downloads
//    that fill them are direct calls from the GUI thread.
//  - The reply handlers (parseLoginReply, parseLimitupReply, applyLimitupList,
//    parseModelList, parseIntradayBars, applyAdjustData, applyShortCodes)
//    run inside the request that fetched the reply; called directly they take no lock, so no request of the same
//    client may run meanwhile.
//
// Secrets: the login key (hex text of the setting "Setup/loginkey"), the
// password and the token are never written to a debug line.

#include "klinedata.h"
#include "marketday.h"

#include <QAtomicInteger>
#include <QAtomicPointer>
#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <vector>

class QJsonDocument;
class QThread;
struct Stock;

// The int argument of Monitor::getdatas.
enum MonitorRequestKind : int {
    webKindLogin = 0,          // form "api/login"
    webKindTodayLimitups = 1,  // GET "api/limitup"
    webKindAdjustData = 2,     // GET "api/adjust-data?start_date=" + adjustStartDate
    webKindModelList = 3,      // GET "api/modellist"
    webKindDayLimitups = 4,    // GET "api/limituplist=" + currentDataDate
    webKindIntradayBars = 5,   // form "api/indexkline" or "api/stockkline"
    webKindRealList = 6,       // GET "api/getfile=newreallist"
    webKindSetOnline = 7,      // form "api/set-online", username
    webKindSetOffline = 8,     // form "api/set-offline", username
    webKindShortCodes = 9,     // GET "api/getlist"
};

// The first of up to three named members of o that holds a non-empty text,
// trimmed; an empty name is skipped and a number counts as no text.
QString firstNonEmptyText(const QJsonObject &o, const QString &a, const QString &b = QString(),
                          const QString &c = QString());

// The list of a short-code reply ("api/getlist"): the document itself when
// it is an array, else the first of the members "data", "list" and "stocks"
// that holds an array; else empty.
QJsonArray shortCodeList(const QJsonDocument &doc);

// The short word of a text joined by "+": the first part (empty parts kept)
// shorter than five characters; an empty text when there is none.
QString shortConceptWord(const QString &joined);

class Monitor : public QObject
{
    Q_OBJECT
public:
    static constexpr int defaultRequestTimeoutMs = 15000;
    static constexpr int maxIntradayBars = 240;
    // Far above any real reply (the day snapshot is under 1 MB): a body
    // beyond it is refused before it fills the memory.
    static constexpr qint64 defaultMaxReplyBytes = 64LL * 1024 * 1024;

    // Reads the login key from the hex text of "Setup/loginkey" in
    // tradeSettings; no setting, or no hex digits in it, leaves no key.
    explicit Monitor(QObject *parent = nullptr);
    ~Monitor() override;

    // How long a request waits for its reply. Tests shorten it; set it
    // before requests run.
    void setRequestTimeout(int ms) { requestTimeoutMs = ms; }
    int requestTimeout() const { return requestTimeoutMs; }
    // The largest reply body taken; tests lower it.
    void setMaxReplyBytes(qint64 bytes) { maxReplyBytes = bytes; }

    // mode 0 GET, 1 form POST of body. The whole reply body on status 200,
    // else empty with a debug line: "HTTP Status Code:" for another status,
    // "Network Error:" for a time-out, a network error (also one after the
    // status, such as a link closed mid-body), a body shorter than announced
    // or one larger than the largest reply taken.
    QByteArray httpRequest(const QString &url, int mode, const QByteArray &body = QByteArray());

    // --- login (kind 0) ---
    bool hasLoginKey() const { return !loginKey.isEmpty(); }
    // What the login window shows when no key is set: the login is refused.
    static QString noLoginKeyText();
    // The form body of the login: credentials (loginUserName ":" loginPassword
    // as UTF-8, XOR-ed with the key, Base64), signature (Base64 of SHA-256 of
    // credentials and timestamp) and timestamp (Clock::now(), epoch seconds),
    // as QUrlQuery writes them. Empty without a key.
    QByteArray signedQuery() const;
    // Handles the "data" text of the login reply: sets the login state of
    // webapistate.h and reports on loginmsg().
    void parseLoginReply(const QString &data);

    // --- limit-up lists ---
    // Fills pendingDates with the trading days after lastDate ("yyyy-MM-dd")
    // whose list is due: weekdays up to today, today only from 15:00 on.
    // True (and starttimer()) when there is one; false for an invalid date.
    bool collectPendingDates(const QString &lastDate);
    // Fetches the list of one past day into apiLimitupRows and sets the
    // summary's date; each row's code is the table's six digits
    // (StockCode::tableCode), an element without one is skipped with a
    // debug line. False when the reply is no JSON (nothing changes).
    bool fetchLimitupList(const QString &date);
    // Kind 1: today's rows into todayLimitupRows, grouped by reason, and the
    // three hot reasons into limitupDaySummary; getTableDataFinished(1).
    // False (rows emptied, no signal) when the reply has no element.
    bool parseLimitupReply(const QJsonDocument &doc);
    // Kind 4: the shown day's reasons, texts and figures into the stock
    // records (codes read as StockCode::tableCode reads them).
    bool applyLimitupList(const QJsonDocument &doc);

    // --- ex-rights data (kind 2) and short codes (kind 9) ---
    // Kind 2: hands the reply's "adjust_data" object (an empty object when
    // there is none) to updateRightsData, then emits adjustDataFetched.
    bool applyAdjustData(const QJsonDocument &doc);
    // Kind 9: hands every entry with a stock code (read as
    // StockCode::tableCode reads it, the six digits put in its place) and
    // short letters to updatePinyinData (memoryUpdated 0, skipped the
    // entries handed on: the store counts what it changed), or, when there
    // is none, reports the counts on pinyinUpdateFinished. The stock table
    // is not touched here: the store renames the records once the names are
    // stored. Entries without a code or short letters count in total only.
    bool applyShortCodes(const QJsonDocument &doc);

    // --- downloads of the data update (GUI thread, direct calls) ---
    // The day snapshot of modelDate into daySnapshotStocks and
    // daySnapshotHeader. False, with both emptied, when the download failed,
    // is text in place of the file (an error object, a page) or holds no
    // whole record; a record cut short at the end is dropped.
    // False with both as they were when refused (this thread is inside a
    // request already): the lists are emptied only once the client is held.
    bool downloadDaySnapshot();
    // The stocks listed since the database was built ("api/newstock") into
    // stocks. False, with stocks untouched, for an empty or non-JSON reply.
    bool fetchNewStocks(std::vector<Stock> &stocks);
    // Rewrites <appdir>/data/code_list.txt ("code,name,py") and
    // <appdir>/data/code.txt ("SH600000|name|10.00|industry") from the
    // short-code list and fills daySnapshotStocks with every code and name
    // for the name matching. Codes are trimmed and a market prefix is read as
    // the market ("SH600000" is 600000); an entry that names no stock that
    // way is left out. An entry without a name keeps the stock's: the files
    // take the stock table's, daySnapshotStocks an empty one (the renaming
    // keeps the stored name). A failed or empty list changes no file and
    // leaves daySnapshotStocks empty: false, and no stock may be renamed.
    // Refused (this thread is inside a request already): false, with
    // daySnapshotStocks as it was. Each file is replaced whole or not at all.
    bool updateCodeListFiles();
    // Kind 6 as a direct call: the realtime quote list into the stock and
    // index records. True only when the whole list arrived, so that the
    // caller may store it as the day's quotes. A list read before the
    // opening started the day again: *dayBefore (when given) then holds
    // what it gave, the day before's figures the stored rows take.
    bool refreshRealList(DayBeforeList *dayBefore = nullptr);
    // The market breadth file into marketBreadthDays, then
    // getTableDataFinished(2). False, with nothing changed and no signal, for
    // a failed, empty or missing file ("找不到文件"), text in place of the
    // file, or one that is no breadth file (isMarketFile); a partial last
    // record is dropped.
    bool downloadMarketFile();

    // --- model list (kind 3) ---
    // Replaces modelList and sets the upgrade values and marketServerHost.
    bool parseModelList(const QJsonDocument &doc);

    // --- intraday bars (kind 5) ---
    // Buffers the bars of the reply's newest day (at most 240) and emits
    // intradayM1Buffered. False when the reply holds no usable bar.
    bool parseIntradayBars(const QJsonDocument &doc);
    // "yyyyMMdd" of a bar object, or an empty text.
    static QString dateKeyOf(const QJsonObject &bar);
    // Copies of the last buffered bars (taken under the request lock).
    std::vector<ChartShow::KLineData> intradayBars(bool isIndex);

    // Kind of the request getdatas() handles now, or handled last; -1 before
    // the first.
    int lastKind() const { return currentKind.loadAcquire(); }

    // The close: every request that waits for its reply gives up now, as at
    // its time-out, and every request made meanwhile fails at once, until
    // resumeRequests() (the shutdown's goodbye goes out after it). A reply
    // that trickles in never holds the close. Any thread.
    void giveUpRequests();
    void resumeRequests();

    // True while the calling thread is inside a request of this client,
    // waiting for its lock or for its reply: a local event loop is below the
    // caller, and a request it made now would not run.
    bool insideRequest() const;

    // GUI thread only (see the guard above).
    QStringList pendingDates;  // days whose limit-up list is still to fetch
    QString adjustStartDate;   // "yyyy-MM-dd", start of the ex-rights request
    int pendingDateCount = 0;

signals:
    // A table source was refreshed: 0 realtime list, 1 today's limit-ups,
    // 2 market breadth days.
    void getTableDataFinished(int table);
    // A status text for the login window; the int is always 0.
    void loginmsg(const QString &text, int flag);
    void processwin(int percent);
    // Limit-up lists are pending (collectPendingDates).
    void starttimer();
    // The buffered bars as a compact JSON array: time, minute, open, high,
    // low, close, vol, amount.
    void intradayM1Buffered(const QString &code, bool isIndex, const QString &latestDateKey,
                            const QByteArray &payload);
    void updateRightsData(const QJsonObject &data);
    void updatePinyinData(const QJsonArray &data, int memoryUpdated, int total, int skipped);
    void pinyinUpdateFinished(int updated, int total, int skipped);
    void adjustDataFetched();
    // A request of that kind got no usable reply (network, status, not JSON,
    // or JSON without what the request asked for).
    void requestFailed(int kind);
    // A thread other than the client's own left its last request of this
    // client (the lock is free): emitted on that thread, before that
    // request's call returns to its caller.
    void requestsEnded();
    // giveUpRequests() was called: each waiting request's loop ends.
    void requestsGivenUp();

public slots:
    // Store the code (trimmed) and the kind of the intraday request and send
    // it (kind 5); the training room waits for intradayM1Buffered.
    void requestIntradayStockKline(const QString &code);
    void requestIntradayIndexKline(const QString &code);
    // Sends one request of a MonitorRequestKind and hands its reply on.
    void getdatas(int kind);
    // Reports the download progress of the realtime list (kind 6 only).
    void onDownloadProgress(qlonglong bytesReceived, qlonglong bytesTotal);

private:
    class RequestScope;
    friend class RequestScope;
    using ReplyHandler = bool (Monitor::*)(const QJsonDocument &);

    // The request routine without the lock; callers hold it.
    QByteArray sendRequest(const QString &url, int mode, const QByteArray &body);
    // getdatas() under the lock.
    void dispatch(int kind);
    void requestIntraday(const QString &code, bool isIndex);
    // A request that found its own thread busy: queued on the client's
    // thread (true), refused elsewhere (false).
    bool deferOrRefuse(const char *what, std::function<void()> retry);
    // Counts the requests a thread is inside of; returns the new count.
    int changeDepth(QThread *thread, int step);

    QByteArray intradayRequestBody() const;
    bool handleLoginReply(const QJsonDocument &doc);
    bool dropDataReply(const QJsonDocument &doc);
    // Kind 6: the realtime quote list (with its progress report) into the
    // stock and index records, then getTableDataFinished(0). False without
    // the signal for a failed, empty or missing file, text in place of the
    // file, and for a list cut short (the records before the cut keep their
    // new values); getdatas then emits requestFailed. A list read before
    // the market's opening is the last session's: each stock starts the
    // day from it (startQuoteDay). One read whole from the opening on gives
    // the day's own previous closes (marketDayListedSecs). *dayBefore (when
    // given) holds the list's figures when it was read before the opening,
    // none otherwise.
    bool downloadRealList(DayBeforeList *dayBefore = nullptr);

    QByteArray loginKey;
    QAtomicInt currentKind = -1;  // also read by lastKind() without the lock
    QString klineCode;
    bool klineIsIndex = false;
    std::vector<ChartShow::KLineData> stockIntradayBars;
    std::vector<ChartShow::KLineData> indexIntradayBars;

    int requestTimeoutMs = defaultRequestTimeoutMs;
    std::atomic<bool> givingUp{false};
    qint64 maxReplyBytes = defaultMaxReplyBytes;
    QMutex requestMutex;
    QAtomicPointer<QThread> requestThread;  // thread inside a request, or null
    std::vector<std::function<void()>> deferred;  // client thread only
    mutable QMutex depthMutex;
    QHash<QThread *, int> requestDepth;  // under depthMutex
};
