#include "xdxradjust.h"

#include "globals.h"
#include "netbars.h"
#include "stockcode.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QThread>

#include <algorithm>
#include <atomic>

namespace {

std::atomic<int> rightsGeneration{0};
std::atomic<int> eventReads{0};

const char eventsSql[] =
    "SELECT DATE, BONUS_RATIO, CASH_DIV, RATION_RATIO, RATION_PRICE FROM XDXR_DATA "
    "WHERE SYMBOL = :symbol ORDER BY DATE ASC";
const char sharesSql[] =
    "SELECT DATE, COALESCE(POST_SHARES, PRE_SHARES) FROM SHARE_EVENT "
    "WHERE SYMBOL = :symbol ORDER BY DATE ASC, ID ASC";

constexpr double epsilon = 0.000001;

// The stock database, program folder first; empty when neither has one.
QString findDatabase()
{
    const QString programDir =
        appDirPath.isEmpty() ? QCoreApplication::applicationDirPath() : appDirPath;
    for (const QString &dir : {programDir, QDir::currentPath()}) {
        const QString path = dir + QStringLiteral("/data/nvtinfo.sq");
        if (QFileInfo(path).isFile())
            return path;
    }
    return QString();
}

// The calling thread's reader connection on path, opened. It stays
// registered for later calls on the same thread.
QSqlDatabase readerConnection(const char *prefix, const QString &path)
{
    const QString name = QString::fromLatin1(prefix)
                         + QString::number(quintptr(QThread::currentThreadId()));
    QSqlDatabase db = QSqlDatabase::contains(name)
                          ? QSqlDatabase::database(name, false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    if (db.databaseName() != path) {
        db.close();
        db.setDatabaseName(path);
    }
    if (!db.isOpen())
        db.open();
    return db;
}

// "20240105" → "2024-01-05"; any other text unchanged.
QString normalisedDate(const QString &date)
{
    if (date.size() == 8 && !date.contains(QLatin1Char('-')))
        return date.left(4) + QLatin1Char('-') + date.mid(4, 2) + QLatin1Char('-') + date.mid(6, 2);
    return date;
}

// Every form a stock's rows may be stored under, the writer's own (the six
// digits) first: "600000" and "SH600000" are one stock, asked by either. A
// prefix that is not the code's own market names another instrument
// ("SH000001" is the index, "000001" a stock) and is read as it stands.
QStringList symbolForms(const QString &symbol)
{
    if (StockCode::isSixDigits(symbol))
        return {symbol, StockCode::marketPrefix(symbol) + symbol};
    const QString digits = symbol.mid(2);
    if (symbol.size() == 8 && StockCode::isSixDigits(digits) && symbol.left(2) == StockCode::marketPrefix(digits))
        return {digits, symbol};
    return {symbol};
}

// Reads sql for every stored form of symbol into out, in date order. A day
// comes from one form only, the first that has it: rows of one stock stored
// under two forms (the program writes the six digits, older files hold the
// prefixed code) are each day's events once, and every day of either form
// is read. readRow fills an event from the query's row and says whether it
// is kept. False when a query cannot run or stops part-way.
template <typename Event, typename ReadRow>
bool readEveryForm(QSqlQuery &query, const char *sql, const QString &symbol, QVector<Event> &out,
                   ReadRow readRow)
{
    out.clear();
    QSet<QString> daysTaken;
    for (const QString &form : symbolForms(symbol)) {
        if (!query.prepare(QString::fromLatin1(sql)))
            return false;
        query.bindValue(QStringLiteral(":symbol"), form);
        if (!query.exec())
            return false;
        QSet<QString> daysOfForm;
        while (query.next()) {
            Event e;
            if (!readRow(query, e) || daysTaken.contains(e.date))
                continue;
            daysOfForm.insert(e.date);
            out.append(e);
        }
        if (query.lastError().isValid())
            return false;
        daysTaken.unite(daysOfForm);
    }
    // Stored dates of eight digits sort apart from dashed ones in the query;
    // once normalised they are put in order (the rows of a day keep the
    // query's order).
    std::stable_sort(out.begin(), out.end(), [](const Event &a, const Event &b) { return a.date < b.date; });
    return true;
}

// False when the counts could not be read (the database did not open or
// the query failed): no answer, unlike a stock without counts.
bool readShareEvents(const QString &symbol, QVector<ShareEvent> &out)
{
    out.clear();
    const QString path = findDatabase();
    if (path.isEmpty())
        return true;
    QSqlDatabase db = readerConnection("share_read_conn_", path);
    if (!db.isOpen()) {
        qDebug() << "loadShareEventsFromDB: Failed to open DB" << path << db.lastError().text();
        return false;
    }
    QSqlQuery query(db);
    const bool read = readEveryForm(query, sharesSql, symbol, out, [](const QSqlQuery &q, ShareEvent &e) {
        e.date = normalisedDate(q.value(0).toString());
        e.shares = q.value(1).toDouble();
        return e.shares > 0;
    });
    if (!read) {
        qDebug() << "loadShareEventsFromDB: Query failed" << query.lastError().text();
        out.clear();
    }
    return read;
}

// Applies one factor to the four prices of a bar, stored back in single
// precision after each step as the chart keeps them.
template <typename Step>
void applyToPrices(ChartShow::KLineData &bar, Step step)
{
    bar.high = float(step(double(bar.high)));
    bar.low = float(step(double(bar.low)));
    bar.open = float(step(double(bar.open)));
    bar.close = float(step(double(bar.close)));
}

} // namespace

QVector<XdxrEvent> loadEventsFromDB(const QString &symbol)
{
    QVector<XdxrEvent> out;
    const QString path = findDatabase();
    if (path.isEmpty()) {
        qDebug() << "loadEventsFromDB: Database not found!";
        return out;
    }
    QSqlDatabase db = readerConnection("rights_read_conn_", path);
    if (!db.isOpen()) {
        qDebug() << "loadEventsFromDB: Failed to open DB" << path << db.lastError().text();
        return out;
    }
    QSqlQuery query(db);
    ++eventReads;
    // A stock without events is the common case, not a failure.
    const bool read = readEveryForm(query, eventsSql, symbol, out, [](const QSqlQuery &q, XdxrEvent &e) {
        e.date = normalisedDate(q.value(0).toString());
        e.bonusRatio = q.value(1).toDouble();
        e.cashDividend = q.value(2).toDouble();
        e.rationRatio = q.value(3).toDouble();
        e.rationPrice = q.value(4).toDouble();
        // A rights price without a ratio changes nothing.
        return e.bonusRatio > epsilon || e.cashDividend > epsilon || e.rationRatio > epsilon;
    });
    if (!read) {
        qDebug() << "loadEventsFromDB: Query failed" << query.lastError().text();
        out.clear();
    }
    return out;
}

int rightsDataGeneration()
{
    return rightsGeneration.load();
}

void noteRightsDataChanged()
{
    ++rightsGeneration;
}

int exRightsEventReads()
{
    return eventReads.load();
}

QVector<ShareEvent> loadShareEventsFromDB(const QString &symbol)
{
    // Kept with the generation of the stored ex-rights data they were read
    // at: a change stored since (the stock-information refresh) is read.
    struct Kept
    {
        int generation;
        QVector<ShareEvent> events;
    };
    static QMutex cacheMutex;
    static QHash<QString, Kept> cache;
    QMutexLocker lock(&cacheMutex);
    const int generation = rightsGeneration.load();
    const auto it = cache.constFind(symbol);
    if (it != cache.constEnd() && it->generation == generation)
        return it->events;
    QVector<ShareEvent> result;
    // A read that failed is asked again next time, never kept as "none".
    if (readShareEvents(symbol, result))
        cache.insert(symbol, {generation, result});
    else
        cache.remove(symbol);
    return result;
}

int parseDateKey(const QString &date)
{
    if (date.size() < 10)
        return 0;
    if (!date.contains(QLatin1Char('-')))
        return date.toInt();
    // Called for every bar of every adjusted copy: the plain "yyyy-MM-dd"
    // form is read digit by digit, anything else the slow way.
    const QChar *c = date.constData();
    const auto digit = [](QChar ch) { return ch >= QLatin1Char('0') && ch <= QLatin1Char('9'); };
    if (date.size() == 10 && c[4] == QLatin1Char('-') && c[7] == QLatin1Char('-')
        && digit(c[0]) && digit(c[1]) && digit(c[2]) && digit(c[3]) && digit(c[5]) && digit(c[6])
        && digit(c[8]) && digit(c[9])) {
        const auto d = [c](int i) { return c[i].unicode() - '0'; };
        return (d(0) * 1000 + d(1) * 100 + d(2) * 10 + d(3)) * 10000 + (d(5) * 10 + d(6)) * 100
               + d(8) * 10 + d(9);
    }
    const int year = date.leftRef(4).toInt();
    const int month = date.midRef(5, 2).toInt();
    const int day = date.rightRef(2).toInt();
    return year * 10000 + month * 100 + day;
}

QVector<AdjustFactor> buildAdjustFactors(const QVector<XdxrEvent> &events)
{
    // Per share: a holder pays the rights price for each rights share and
    // receives the dividend; the share count grows by bonus and rights.
    struct Part
    {
        int date = 0;
        double offset = 0;
        double growth = 0; // new shares per share held
    };
    QVector<Part> parts;
    parts.reserve(events.size());
    for (const XdxrEvent &e : events) {
        Part p;
        p.date = parseDateKey(e.date);
        if (p.date <= 0)
            continue;
        p.offset = (e.rationPrice * e.rationRatio - e.cashDividend) / 10.0;
        p.growth = (e.bonusRatio + e.rationRatio) / 10.0;
        if (1.0 + p.growth == 0)
            continue;
        parts.append(p);
    }
    // The rows of one day are one ex-rights step: a dividend and a bonus on
    // the same day are (p - cash) / (1 + bonus), whatever order the rows are
    // stored in. Within a day the sums run in one fixed order, so the result
    // does not depend on the stored one down to the last bit either.
    std::sort(parts.begin(), parts.end(), [](const Part &a, const Part &b) {
        if (a.date != b.date)
            return a.date < b.date;
        if (a.offset != b.offset)
            return a.offset < b.offset;
        return a.growth < b.growth;
    });
    QVector<AdjustFactor> factors;
    factors.reserve(parts.size());
    for (int i = 0; i < parts.size();) {
        Part day = parts.at(i);
        for (++i; i < parts.size() && parts.at(i).date == day.date; ++i) {
            day.offset += parts.at(i).offset;
            day.growth += parts.at(i).growth;
        }
        AdjustFactor f;
        f.date = day.date;
        f.offset = day.offset;
        f.ratio = 1.0 + day.growth;
        if (f.ratio == 0)
            continue;
        factors.append(f);
    }
    return factors;
}

namespace {

// Forward: every factor after the bar's day and not after last.
void adjustForwardUpTo(KLineList &bars, const QVector<AdjustFactor> &factors, int last)
{
    for (ChartShow::KLineData &bar : bars) {
        const int d = parseDateKey(bar.date);
        for (const AdjustFactor &f : factors) {
            if (f.date <= d || f.date > last)
                continue;
            applyToPrices(bar, [&f](double p) { return (p + f.offset) / f.ratio; });
        }
    }
}

// Backward: every factor on or before the bar's day, newest first.
void adjustBackwardAll(KLineList &bars, const QVector<AdjustFactor> &factors)
{
    for (ChartShow::KLineData &bar : bars) {
        const int d = parseDateKey(bar.date);
        for (auto it = factors.crbegin(); it != factors.crend(); ++it) {
            if (it->date > d)
                continue;
            const AdjustFactor &f = *it;
            applyToPrices(bar, [&f](double p) { return p * f.ratio - f.offset; });
        }
    }
}

enum class Direction { Forward, Backward };

void adjustInPlace(KLineList &bars, const QVector<AdjustFactor> &factors, int last, Direction direction)
{
    if (direction == Direction::Forward)
        adjustForwardUpTo(bars, factors, last);
    else
        adjustBackwardAll(bars, factors);
}

// A copy of bars adjusted by factors; forward to the last bar's day, since
// events after it belong to a future the chart does not show.
KLineList adjustedBy(const KLineList &bars, const QVector<AdjustFactor> &factors, Direction direction)
{
    KLineList out = bars;
    if (!bars.isEmpty() && !factors.isEmpty())
        adjustInPlace(out, factors, parseDateKey(bars.last().date), direction);
    return out;
}

// The figures a fold of days is known by: equal, the days are the bar's.
bool sameFold(const ChartShow::KLineData &a, const ChartShow::KLineData &b)
{
    return a.date == b.date && a.open == b.open && a.high == b.high && a.low == b.low && a.close == b.close
           && a.volume == b.volume;
}

KLineList adjustFolded(const KLineList &folded, const KLineList &days, int periodId,
                       const QVector<XdxrEvent> &events, Direction direction)
{
    const QVector<AdjustFactor> factors = buildAdjustFactors(events);
    KLineList out = adjustedBy(folded, factors, direction);
    if (folded.isEmpty() || factors.isEmpty())
        return out;
    // The days reach as far as the folded bars, no further.
    const int last = parseDateKey(folded.last().date);

    KLineList within;
    within.reserve(days.size());
    for (const ChartShow::KLineData &day : days) {
        const int d = parseDateKey(day.date);
        if (d > 0 && d <= last)
            within.append(day);
    }
    if (within.isEmpty())
        return out;
    // An event inside a week splits it: the days before it move, the days
    // from it on do not (forward), so only the fold of the adjusted days
    // has the right open, high and low. Adjusting leaves the dates alone,
    // so both folds have the same periods in the same places.
    KLineList adjustedDays = within;
    adjustInPlace(adjustedDays, factors, last, direction);
    const KLineList rawFolds = aggregateBars(within, periodId);
    const KLineList adjustedFolds = aggregateBars(adjustedDays, periodId);
    Q_ASSERT(rawFolds.size() == adjustedFolds.size());
    QHash<QString, int> foldOfDate;
    foldOfDate.reserve(rawFolds.size());
    for (int i = 0; i < rawFolds.size(); ++i)
        foldOfDate.insert(rawFolds.at(i).date, i);
    for (int i = 0; i < folded.size(); ++i) {
        const auto it = foldOfDate.constFind(folded.at(i).date);
        if (it == foldOfDate.constEnd() || !sameFold(rawFolds.at(*it), folded.at(i)))
            continue; // not made of these days: adjusted whole, as above
        const ChartShow::KLineData &a = adjustedFolds.at(*it);
        ChartShow::KLineData &bar = out[i];
        bar.open = a.open;
        bar.high = a.high;
        bar.low = a.low;
        bar.close = a.close;
    }
    return out;
}

} // namespace

KLineList adjustBarsForward(const KLineList &bars, const QVector<XdxrEvent> &events)
{
    return adjustedBy(bars, buildAdjustFactors(events), Direction::Forward);
}

KLineList adjustBarsBackward(const KLineList &bars, const QVector<XdxrEvent> &events)
{
    return adjustedBy(bars, buildAdjustFactors(events), Direction::Backward);
}

KLineList adjustFoldedBarsForward(const KLineList &folded, const KLineList &days, int periodId,
                                  const QVector<XdxrEvent> &events)
{
    return adjustFolded(folded, days, periodId, events, Direction::Forward);
}

KLineList adjustFoldedBarsBackward(const KLineList &folded, const KLineList &days, int periodId,
                                   const QVector<XdxrEvent> &events)
{
    return adjustFolded(folded, days, periodId, events, Direction::Backward);
}
