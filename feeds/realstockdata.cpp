/*
 * Runs the channel to the quote library: it starts the library, sends bar requests and hands the
 * answers to the parser. askdata is the switchboard that starts or pauses the channel, sends one
 * request or converts stored five-minute files. requestChartData turns a chart's code and period
 * into a library request, merges it with an equal one already recorded, and posts it to the
 * worker, or to the hub while no worker is set. Answers arrive as the result of ask or through
 * onStockDllMessage, and both ways end in parseStockDllResponse. Chart requests are refused until
 * initialise has started the library and sent the first request.
 */
#include "realstockdata.h"

#include "clock.h"
#include "globals.h"
#include "stocktable.h"
#include "wjfparser.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QMetaType>
#include <QMutexLocker>
#include <QProcess>
#include <QReadLocker>
#include <QRegularExpression>

std::atomic<bool> stockDllRunning{false};
std::atomic<bool> stockDllInitialized{false};
QMutex chartRequestMutex;
QHash<QString, ChartRequestEntry> chartDataRequestTimes;
QHash<QString, QSet<QString>> pendingSourcePeriods;
std::atomic<qint32> stockDllRequestNumber{90000};

// Made before main so that it lives on the GUI thread whoever emits first.
RealStockData *const realStockData = new RealStockData;
std::atomic<RealStockData *> realStockDataWorker{nullptr};

namespace {

// A code pasted into a request must not carry "&" or "=" (further
// parameters) or anything else the library would read as syntax.
bool isRequestCode(const QString &code)
{
    // Upper case with a market prefix only: "SH600000" passes, while "sh600000", "600000" and
    // "SH6000001" do not, so callers normalise or prefix the code first.
    static const QRegularExpression pattern(QStringLiteral("^(SH|SZ)\\d{6}$"));
    return pattern.match(code).hasMatch();
}

// Falls back to the hub while no worker is set, so readiness is judged on the same object that
// postStockDllRequest will use.
RealStockData *activeObject()
{
    RealStockData *worker = realStockDataWorker.load();
    return worker ? worker : realStockData;
}

} // namespace

RealStockData::RealStockData(QObject *parent)
    : QObject(parent)
{
    // Bars travel through queued signals whether or not a chart page has
    // registered the types yet.
    qRegisterMetaType<ChartShow::KLineData>("ChartShow::KLineData");
    qRegisterMetaType<QVector<ChartShow::KLineData>>("QVector<ChartShow::KLineData>");
}

RealStockData::~RealStockData()
{
    // onStockDllMessage tests this flag on entry, so calls that come in later return without
    // parsing.
    stockDllRunning = false;
    RealStockData *self = this;
    // Clears the global pointer only if it still names this object; destroying another instance
    // leaves the registered worker in place.
    realStockDataWorker.compare_exchange_strong(self, nullptr);
}

bool RealStockData::hasAskEntry() const
{
    return m_library.hasAsk();
}

int RealStockData::ask(const QString &request)
{
    // Without a successful start there is no buffer to lend the library.
    if (!m_library.hasAsk() || !m_answerBuffer)
        return 0;
    lastAnswerLength = m_library.ask(request, m_answerBuffer.get(), bufferSize);
    // The reported length is capped at the buffer size, which keeps the parser inside the buffer.
    // Zero or a negative length parses nothing but is still returned.
    if (lastAnswerLength > 0)
        parseStockDllResponse(m_answerBuffer.get(), std::min(lastAnswerLength, bufferSize));
    return lastAnswerLength;
}

// Runs to the end on the calling thread; request is read in mode 3 only.
void RealStockData::askdata(const QString &request, int mode)
{
    switch (mode) {
    case 0:
        // Its outcome is not checked: a missing or failing Stock.exe does not stop the
        // initialisation that follows.
        startCompanion();
        initialise();
        break;
    case 1:
        initialise();
        break;
    case 2:
        // Only the flag drops. The library stays loaded and stockDllInitialized stays set, so a
        // later mode 0 or 1 resumes without a second start.
        stockDllRunning = false;
        break;
    case 3:
        ask(request);
        break;
    case 4:
        convertAll();
        break;
    default:
        break;
    }
}

// On failure the reason gets a text for the user, while the path and the library's own error go to
// the debug log only.
bool RealStockData::loadStockDll(QString *reason)
{
    if (m_library.isLoaded())
        return true;
    const QString path = StockDllLibrary::pathIn(quoteDriverDirPath.value());
    switch (m_library.load(path)) {
    case StockDllLibrary::Loaded:
        return true;
    case StockDllLibrary::FileMissing:
        qDebug() << "Failed to find Stock.dll:" << path;
        *reason = QStringLiteral("行情接口启动失败：找不到 Stock.dll");
        return false;
    case StockDllLibrary::LoadFailed:
        qDebug() << "Failed to load Stock.dll:" << path << m_library.errorString();
        *reason = QStringLiteral("行情接口启动失败：无法加载 Stock.dll");
        return false;
    }
    return false;
}

// The order is fixed: load, resolve, start, allocate the buffer, send the first request, and only
// then mark the channel initialised. Each call emits either the ready or the failed signal, once.
void RealStockData::initialise()
{
    // Set before the start because onStockDllMessage drops everything while the flag is false,
    // including messages delivered during the start.
    stockDllRunning = true;
    if (stockDllInitialized) {
        emit wjfConnectionReady();
        return;
    }
    // Every way out without the ready signal says why, so nobody waits for it.
    QString reason;
    if (!loadStockDll(&reason)) {
        stockDllRunning = false;
        emit wjfConnectionFailed(reason);
        return;
    }
    const bool resolved = m_library.resolve();
    // The finance flag is kept on the hub, so it is cleared there even when this runs on the
    // worker.
    realStockData->financeLoaded = false;
    if (!resolved) {
        qDebug() << "Failed to get function pointers";
        stockDllRunning = false;
        emit wjfConnectionFailed(QStringLiteral("行情接口启动失败：Stock.dll 缺少接口函数（Start、Ask、Stop）"));
        return;
    }
    if (m_library.start(onStockDllMessage) == 0) {
        qDebug().noquote() << QStringLiteral("初始化失败");
        emit wjfConnectionFailed(QStringLiteral("行情接口启动失败：Stock.dll 初始化失败"));
        return;
    }
    // Must come before the first request, since ask returns 0 without a buffer. It is allocated
    // once and reused for every later answer.
    if (!m_answerBuffer)
        m_answerBuffer.reset(new char[size_t(bufferSize)]()); // zero-filled
    // stockDllInitialized is still false here, so chart requests are held back until this first
    // one has returned.
    ask(stockDllInitRequest());
    stockDllInitialized = true;
    emit wjfConnectionReady();
}

// Blocks the calling thread for up to twice the companion time-out, 60 seconds by default: once
// for the start and once for the finish.
void RealStockData::startCompanion()
{
    // Only the copy beside the program is ever run.
    const QString program = QDir(appDirPath).filePath(QStringLiteral("Stock.exe"));
    if (!QFileInfo(program).isFile()) {
        qDebug().noquote() << "Error: Failed to start the external exe file."
                           << "Stock.exe not found:" << program;
        return;
    }
    if (!m_companion)
        m_companion = new QProcess(this);
    m_companion->setProgram(program);
    m_companion->setArguments({});
    m_companion->start();
    if (!m_companion->waitForStarted(m_companionTimeoutMs)) {
        qDebug().noquote() << "Error: Failed to start the external exe file."
                           << m_companion->errorString();
        return;
    }
    // Running out of time here is not treated as an error; the output received so far is logged
    // and the program is left running.
    m_companion->waitForFinished(m_companionTimeoutMs);
    qDebug().noquote() << QStringLiteral("Standard Output: ")
                              + QString::fromLocal8Bit(m_companion->readAllStandardOutput());
    qDebug().noquote() << QStringLiteral("Standard Error: ")
                              + QString::fromLocal8Bit(m_companion->readAllStandardError());
}

void RealStockData::convertAll()
{
    QStringList codes;
    {
        // Only the codes are copied under the lock, so writers of the stock table need not wait
        // for the file conversions below.
        QReadLocker lock(&stockTableLock);
        codes.reserve(int(stockList.size()));
        for (const Stock *s : stockList)
            codes << s->code;
    }
    for (const QString &code : qAsConst(codes)) {
        if (code.isEmpty()) {
            qDebug().noquote() << QStringLiteral("列表有问题");
            continue;
        }
        // "600000" becomes "SH600000" and "000001" becomes "SZ000001"; a result that is not six
        // digits after the prefix is dropped by convertMin5ToMin15.
        const QString prefix = code.startsWith(QLatin1Char('6')) ? QStringLiteral("SH")
                                                                  : QStringLiteral("SZ");
        convertMin5ToMin15(prefix + code);
    }
}

void RealStockData::convertMin5ToMin15(const QString &code)
{
    // The code names files; nothing but a market and six digits may do so.
    if (!isRequestCode(code))
        return;
    const QString market = code.left(2);
    const QString base = dataDirPath() + QLatin1Char('/') + market;
    convertMin5FileToMin15(base + QStringLiteral("/Min5/") + code + QStringLiteral(".lc5"),
                           base + QStringLiteral("/Min15/") + code + QStringLiteral(".t15"),
                           conversionBars);
}

// Stock data goes to the parser as raw bytes; any other kind is read as UTF-16 text and only
// logged.
int STOCKDLL_CALL onStockDllMessage(const char16_t *kind, const void *data, int length)
{
    if (!stockDllRunning)
        return 1;
    // The kind is a short NUL-terminated text; never read far for one.
    QString kindText;
    if (kind) {
        for (int i = 0; i < 64 && kind[i]; ++i)
            kindText.append(QChar(ushort(kind[i])));
    }
    if (kindText == QStringLiteral("股票数据")) {
        parseStockDllResponse(static_cast<const char *>(data), length);
        return 1;
    }
    QString text;
    if (data && length > 0) {
        const auto *chars = static_cast<const char16_t *>(data);
        // The length counts bytes and a character unit takes two, so 10 bytes give at most 5
        // units; a NUL ends the text sooner.
        const int n = std::min(length, RealStockData::bufferSize) / 2;
        for (int i = 0; i < n && chars[i]; ++i)
            text.append(QChar(ushort(chars[i])));
    }
    if (kindText == QStringLiteral("内部指令") && text == QStringLiteral("重新载入 Stock.dll"))
        qDebug().noquote() << QStringLiteral("Stock.dll 有升级，需要重启程序后生效.");
    else
        qDebug().noquote() << text;
    return 1;
}

// Codes other than the three renamed ones are only trimmed and upper-cased. toStockDllCode
// reverses the renaming.
QString normalizeIndexCode(const QString &code)
{
    const QString c = code.trimmed().toUpper();
    if (c == QLatin1String("SH000001"))
        return QStringLiteral("SH999999");
    if (c == QLatin1String("SZ399905"))
        return QStringLiteral("SH399905");
    if (c == QLatin1String("SZ399300"))
        return QStringLiteral("SH399300");
    return c;
}

// Normalising first lets it take either form: "SZ399905" turns into "SH399905" and back, and
// "sh000001" ends as "SH000001".
QString toStockDllCode(const QString &code)
{
    const QString c = normalizeIndexCode(code);
    if (c == QLatin1String("SH999999"))
        return QStringLiteral("SH000001");
    if (c == QLatin1String("SH399905"))
        return QStringLiteral("SZ399905");
    if (c == QLatin1String("SH399300"))
        return QStringLiteral("SZ399300");
    return c;
}

// The market prefix decides: "SH000001" is an index, "SZ000001" is not. Both the normalised and
// the library's form of the renamed codes match.
bool isIndexCode(const QString &code)
{
    const QString c = code.trimmed().toUpper();
    return c.startsWith(QLatin1String("SH000")) || c.startsWith(QLatin1String("SH399"))
           || c.startsWith(QLatin1String("SH999")) || c.startsWith(QLatin1String("SZ399"));
}

// Longer periods are built from shorter bars, so 5m to 60m share one source and 1d to 1y another.
QString sourcePeriodOf(const QString &chartPeriod)
{
    const QString p = chartPeriod.trimmed().toLower();
    if (p == QLatin1String("1m"))
        return QStringLiteral("1m");
    if (p == QLatin1String("5m") || p == QLatin1String("15m") || p == QLatin1String("30m")
        || p == QLatin1String("60m"))
        return QStringLiteral("5m");
    if (p == QLatin1String("1d") || p == QLatin1String("1w") || p == QLatin1String("1mon")
        || p == QLatin1String("1q") || p == QLatin1String("1y"))
        return QStringLiteral("1d");
    return QString();
}

QString requestKindName(const QString &sourcePeriod)
{
    if (sourcePeriod == QLatin1String("1m"))
        return QStringLiteral("1分钟线");
    if (sourcePeriod == QLatin1String("5m"))
        return QStringLiteral("5分钟线");
    if (sourcePeriod == QLatin1String("1d"))
        return QStringLiteral("日线");
    return QString();
}

// Counts are in source bars, not chart bars: 420 bars of 15m need 420 × 3 = 1260 five-minute bars,
// 60m needs 420 × 12 = 5040, and 1w needs 420 × 5 = 2100 daily bars. Unknown periods get 420.
qint32 defaultBarCount(const QString &chartPeriod)
{
    static const QHash<QString, qint32> counts = {
        {QStringLiteral("1m"), 420},    {QStringLiteral("5m"), 420},
        {QStringLiteral("15m"), 1260},  {QStringLiteral("30m"), 2520},
        {QStringLiteral("60m"), 5040},  {QStringLiteral("1d"), 420},
        {QStringLiteral("1w"), 2100},   {QStringLiteral("1mon"), 3000},
        {QStringLiteral("1q"), 3000},   {QStringLiteral("1y"), 3000},
    };
    return counts.value(chartPeriod.trimmed().toLower(), 420);
}

// Gives for example "SH600000|5m|1260". The count is part of the key, so the same bars in another
// length are a separate request.
QString chartRequestKey(const QString &code, const QString &sourcePeriod, qint32 count)
{
    return code.trimmed().toUpper() + QLatin1Char('|') + sourcePeriod.trimmed().toLower()
           + QLatin1Char('|') + QString::number(count);
}

QString stockDllInitRequest()
{
    return QStringLiteral("股票数据?请求=初始化&来源=自定义&编号=-1");
}

QString buildStockRequest(const QString &code, const QString &sourcePeriod, qint32 count)
{
    const QString kind = requestKindName(sourcePeriod);
    const QString dllCode = toStockDllCode(code);
    if (kind.isEmpty() || !isRequestCode(dllCode))
        return QString();
    // Taken after the checks, so a refused request uses up no number. The atomic increment gives
    // concurrent callers different numbers, the first being 90001.
    const qint32 number = ++stockDllRequestNumber;
    return QStringLiteral("股票数据?请求=%1&代码=%2&数量=%3&复权=0&等待=2000&编号=%4")
        .arg(kind, dllCode, QString::number(count < 2 ? 1 : count), QString::number(number));
}

bool requestChartData(const QString &code, const QString &period, bool forceReload,
                      const QString &consumerKey, int count)
{
    if (!isStockDllReady())
        return false;
    const QString normalized = normalizeIndexCode(code);
    const QString source = sourcePeriodOf(period);
    if (source.isEmpty())
        return false;
    if (count <= 0)
        count = defaultBarCount(period);
    const QString key = chartRequestKey(normalized, source, count);
    QSet<QString> periods{period.trimmed().toLower()};
    const QString consumer = consumerKey.trimmed();
    QSet<QString> consumers{consumer.isEmpty() ? QStringLiteral("unknown") : consumer};
    // Monotonic: a wall clock set back must not hold every reload of a chart.
    const qint64 now = Clock::monotonicMs();

    QString request;
    {
        // Lookup and insertion share one lock, so two callers asking for the same bars at once
        // cannot both find the key absent.
        QMutexLocker lock(&chartRequestMutex);
        auto it = chartDataRequestTimes.find(key);
        if (it != chartDataRequestTimes.end() && !forceReload) {
            periods.unite(it->chartPeriods);
            consumers.unite(it->consumerKeys);
            pendingSourcePeriods[normalized].insert(source);
            // An entry 3000 ms old only gains the new periods and consumers, and nothing is sent.
            // At 5000 ms it is erased and the request goes out again with the collected sets.
            // Merging does not renew the time, so repeated asks cannot put off the retry.
            if (now - it->time > 4999) {
                chartDataRequestTimes.erase(it);
            } else {
                it->chartPeriods = periods;
                it->consumerKeys = consumers;
                return false; // already under way
            }
        }
        request = buildStockRequest(normalized, source, count);
        if (request.isEmpty())
            return false;
        ChartRequestEntry entry;
        entry.code = normalized;
        entry.sourcePeriod = source;
        entry.count = count;
        entry.chartPeriods = periods;
        entry.consumerKeys = consumers;
        entry.time = now;
        chartDataRequestTimes.insert(key, entry);
        pendingSourcePeriods[normalized].insert(source);
    }
    // Posted after the lock is released: without a worker the answer is parsed on this thread, and
    // the parser takes the same non-recursive mutex to remove entries.
    postStockDllRequest(request);
    return true;
}

// With the entries gone, the next request for any chart is sent at once instead of being merged.
void clearChartDataRequests()
{
    QMutexLocker lock(&chartRequestMutex);
    chartDataRequestTimes.clear();
}

// Both flags are needed, because a paused channel is still initialised and one being started is
// already running.
bool isStockDllReady()
{
    return stockDllRunning && stockDllInitialized && activeObject()->hasAskEntry();
}

void postStockDllRequest(const QString &request)
{
    if (request.isEmpty())
        return;
    if (RealStockData *worker = realStockDataWorker.load()) {
        // The lambda holds its own copy of the request. With the worker as context it runs on the
        // worker's thread, and is discarded if the worker is destroyed first.
        QMetaObject::invokeMethod(
            worker, [worker, request] { worker->askdata(request, 3); }, Qt::QueuedConnection);
        return;
    }
    realStockData->ask(request);
}
