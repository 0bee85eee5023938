// StockSqlMng: building the stock table from stockinfo, and the concept and
// industry queries over it.

#include "stocksqlmng.h"

#include "daylimits.h"
#include "figureday.h"
#include "globals.h"
#include "prices.h"
#include "stocktable.h"

#include <QDebug>
#include <QHash>
#include <QReadLocker>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include <algorithm>

namespace {

// Column readers: a column the table lacks, or a null, reads as 0 / empty.
// A column's position is looked up once per table, not once per row: the
// lookup compares every column name and a market has thousands of rows.
struct Row
{
    const QSqlQuery &q;
    const QSqlRecord &rec;
    mutable QHash<const char *, int> positions;
    QVariant v(const char *column) const
    {
        auto at = positions.constFind(column);
        if (at == positions.constEnd())
            at = positions.insert(column, rec.indexOf(QLatin1String(column)));
        return *at < 0 ? QVariant() : q.value(*at);
    }
    QString text(const char *c) const { return v(c).toString(); }
    qint32 i32(const char *c) const { return v(c).toInt(); }
    float f32(const char *c) const { return v(c).toFloat(); }
    bool flag(const char *c) const { return v(c).toDouble() != 0; }
};

void readColumns(const Row &r, Stock &s)
{
    s.id = r.i32("id");
    s.code = r.text("code");
    s.name = r.text("name");
    s.pinying = r.text("pinying");
    s.limitupdate = r.text("limitupdate");
    s.enter_time = r.i32("enter_time");
    s.circulation_value = r.i32("circulation_value");
    s.preclose = r.f32("preclose");
    s.prehigh = r.f32("prehigh");
    s.high = r.f32("high");
    s.klinetype = r.i32("klinetype");
    s.prelow = r.f32("prelow");
    s.low = r.f32("low");
    s.price = r.f32("price");
    // The quote stored apart from the close, with its day; none (the
    // snapshot's own, or a table from before the columns): the close.
    const float quoted = r.f32("quoteprice");
    s.currentPrice = quoted > 0 ? quoted : s.price;
    s.quoteDay = QDate::fromString(r.text("quoteday"), Qt::ISODate);
    s.inc = r.f32("inc");
    s.lastinc = r.f32("lastinc");
    s.openinc = r.f32("openinc");
    s.ma5 = r.f32("ma5");
    s.ma14 = r.f32("ma14");
    s.whitepos = r.f32("whitepos");
    s.yellowpos = r.f32("yellowpos");
    s.m15yellowpos = r.f32("m15yellowpos");
    s.m60yellowpos = r.f32("m60yellowpos");
    s.m5maxvol = r.i32("m5maxvol");
    s.whitetype = r.i32("whitetype");
    s.high40days = r.f32("high40days");
    s.num = r.i32("num");
    s.amountbuy1 = r.f32("amountbuy1");
    s.nvt1arrs = r.text("nvt1arrs");
    s.nvt2arrs = r.text("nvt2arrs");
    s.nvt3arrs = r.text("nvt3arrs");
    s.boards = r.text("boards");
    s.industry = r.text("industry");
    s.description = r.text("description");
    s.digits = r.text("digits");
    s.digit = r.i32("digit");
    s.amplitude = r.f32("amplitude");
    s.inc5 = r.f32("inc5");
    s.openvol = r.i32("openvol");
    s.stopwave = r.i32("stopwave");
    s.threewave = r.i32("threewave");
    s.stop = r.flag("stop");
    s.onwhite10 = r.flag("onwhite10");
    const quint32 bits = quint32(r.v("bigkline").toLongLong()) & 0xffffu;
    s.bigklineBit1 = bits & (1u << 1);
    s.bigklineBit5 = bits & (1u << 5);
    s.bigklineBit6 = bits & (1u << 6);
    s.bigklineBit7 = bits & (1u << 7);
    s.bigklineBit8 = bits & (1u << 8);
    s.bigklineBit9 = bits & (1u << 9);
    s.bigklineBit10 = bits & (1u << 10);
    s.alertprice = r.f32("alertprice");
    s.fightmode = r.text("fightmode");
}

// Board, limit flags and limit prices from code, name, price, inc and
// openinc; the stored close stands for the day's previous close until the
// day's own arrives (daylimits.h), unless the quote stored is of a day after
// the stored one: its own previous close is that day's (an ex-rights day's
// reference price, or a close the stored day never reached).
void applyBoardAndLimits(Stock &s)
{
    const QStringRef head = s.code.leftRef(2);
    double threshold;
    if (head == QLatin1String("30") || head == QLatin1String("68")) {
        s.market = head == QLatin1String("30") ? 1 : 2;
        s.mainBoard = false;
        threshold = 19.9;
    } else {
        s.market = 0;
        s.mainBoard = true;
        threshold = 9.9;
    }
    // A limit is a price at the fen: the quote's price against the limits
    // of its own previous close (a low price closes at its limit below the
    // band: 1.94 to 2.13 is 9.79 %; a high one a fen under it is not at it:
    // 100.00 to 109.99 is 9.99 %). Without those prices, the change against
    // the band.
    const DayLimits stored = dayLimits(s.code, s.name, s.preclose);
    s.openedAtLimit = Prices::priced(s.preclose) ? changeReachesLimitUp(s, s.openinc) : double(s.openinc) > threshold;
    if (Prices::priced(s.preclose) && Prices::priced(s.currentPrice)) {
        const qint64 close = Prices::fenOf(s.currentPrice);
        s.atLimitUp = stored.up > 0 && close >= Prices::fenOf(stored.up);
        s.atLimitDown = !s.atLimitUp && stored.down > 0 && close <= Prices::fenOf(stored.down);
    } else {
        s.atLimitUp = double(s.inc) > threshold;
        s.atLimitDown = double(s.inc) < -threshold;
    }

    const bool ownDay = quoteAfterStoredDay(s) && Prices::priced(s.preclose);
    const DayLimits limits = ownDay ? stored : dayLimits(s.code, s.name, s.price);
    s.limitUpPrice = limits.up;
    s.limitDownPrice = limits.down;
}

bool skippedName(const QString &name)
{
    return name.contains(QLatin1String("ST")) || name == QLatin1String("-");
}

bool hiddenByBoard(const Stock *s)
{
    return s->market == 2 && starMarketEnabled == 0;
}

void sortForBoard(StockPtrList &list)
{
    std::sort(list.begin(), list.end(), compareStocksForBoard);
}

} // namespace

bool StockSqlMng::loadStocks(DayCarry carry)
{
    QSqlQuery query(database());
    query.setForwardOnly(true);
    // Half a table installed as the whole would drop the other stocks from
    // every list and their quotes with them: the load is all or nothing.
    const auto failed = [&query](const QString &what) {
        qDebug().noquote() << what << query.lastError().text()
                           << "- the stock table keeps what it had";
        markStockTableLoadFailed();
        return false;
    };
    if (!query.exec(QStringLiteral("SELECT * FROM stockinfo")))
        return failed(QStringLiteral("Error: Fail to execute query."));

    std::vector<Stock> records;
    qint32 maxId = 0;
    int rows = 0;
    const QSqlRecord rec = query.record();
    const Row row{query, rec, {}};
    while (query.next()) {
        ++rows;
        Stock s;
        readColumns(row, s);
        // The id table is sized from the ids: a damaged one is refused
        // before it can make it huge.
        if (s.id < 0 || s.id > StockIdMax) {
            qDebug() << "Error: stock id out of range, row refused:" << s.id << s.code;
            continue;
        }
        maxId = std::max(maxId, s.id);
        s.closeOnly = true;
        applyBoardAndLimits(s);
        if (!skippedName(s.name))
            records.push_back(std::move(s));
    }
    // next() ends the rows on an error (a damaged page) as on the last one.
    if (query.lastError().isValid())
        return failed(QStringLiteral("Error: the stock table stopped after %1 rows:").arg(rows));
    // Records are updated in place by code; none is freed (stocktable.h).
    replaceStockTable(std::move(records), size_t(maxId) + 1, true, carry);
    return true;
}

// An empty concept or industry text names no group: it would match every
// stock, or every stock without one.
void StockSqlMng::stocksOfConcept(StockPtrList &out, const QString &concept)
{
    if (concept.isEmpty())
        return;
    QReadLocker lock(&stockTableLock);
    for (Stock *s : stockList) {
        if (hiddenByBoard(s) || s->name.contains(QLatin1String("ST")))
            continue;
        if (s->nvt3arrs.contains(concept) || s->nvt2arrs.contains(concept)
            || s->nvt1arrs.contains(concept))
            out.push_back(s);
    }
    sortForBoard(out);
}

void StockSqlMng::stocksOfIndustry(StockPtrList &out, const QString &industry)
{
    if (industry.isEmpty())
        return;
    QReadLocker lock(&stockTableLock);
    for (Stock *s : stockList) {
        if (hiddenByBoard(s) || s->name.contains(QLatin1String("ST")))
            continue;
        if (s->industry == industry)
            out.push_back(s);
    }
    sortForBoard(out);
}

void StockSqlMng::stocksOfConceptAndIndustry(StockPtrList &concepts, StockPtrList &industries,
                                             const QString &concept, const QString &industry)
{
    QReadLocker lock(&stockTableLock);
    for (Stock *s : stockList) {
        if (hiddenByBoard(s) || s->name.contains(QLatin1String("ST")) || s->stop)
            continue;
        if (!concept.isEmpty() && s->nvt2arrs == concept)
            concepts.push_back(s);
        if (!industry.isEmpty() && s->industry == industry)
            industries.push_back(s);
    }
    sortForBoard(concepts);
    sortForBoard(industries);
}

bool StockSqlMng::conceptInfoOf(StockPtrList &concepts, StockPtrList &industries,
                                const QString &code, QString *concept2, QString *industry,
                                QString *description, QString *concept3)
{
    concepts.clear();
    industries.clear();
    const QString key = code.trimmed();
    if (key.isEmpty())
        return false;

    QString texts[4]; // nvt2arrs, industry, description, nvt3arrs
    QSqlQuery query(database());
    query.prepare(QStringLiteral(
        "SELECT nvt2arrs, industry, description, nvt3arrs FROM stockinfo WHERE code = ? LIMIT 1"));
    query.addBindValue(key);
    if (query.exec() && query.next()) {
        for (int i = 0; i < 4; ++i)
            texts[i] = query.value(i).toString().trimmed();
    }
    {
        QReadLocker lock(&stockTableLock);
        const auto it = stockMap.find(key);
        if (it != stockMap.end()) {
            const Stock &s = it->second;
            const QString fromRecord[4] = {s.nvt2arrs, s.industry, s.description, s.nvt3arrs};
            for (int i = 0; i < 4; ++i) {
                if (texts[i].isEmpty())
                    texts[i] = fromRecord[i].trimmed();
            }
        }
    }
    if (concept2)
        *concept2 = texts[0];
    if (industry)
        *industry = texts[1];
    if (description)
        *description = texts[2];
    if (concept3)
        *concept3 = texts[3];
    stocksOfConceptAndIndustry(concepts, industries, texts[0], texts[1]);
    return std::any_of(std::begin(texts), std::end(texts), [](const QString &t) { return !t.isEmpty(); });
}
