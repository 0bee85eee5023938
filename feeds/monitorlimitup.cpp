// Limit-up lists of the web API: pending days, one past day, today's running
// list and the shown day's reasons for the stock records.

#include "monitor.h"
#include "monitorrequestscope.h"

#include "clock.h"
#include "globals.h"
#include "limituprow.h"
#include "netcomm.h"
#include "stockcode.h"
#include "stocktable.h"

#include <QDateTime>
#include <QDebug>
#include <QHash>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QMutexLocker>
#include <QReadLocker>
#include <QWriteLocker>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// A reply number as an int32, cut toward zero; garbage gives 0 or a bound.
qint32 truncatedInt(double v)
{
    if (std::isnan(v))
        return 0;
    if (v >= double(std::numeric_limits<qint32>::max()))
        return std::numeric_limits<qint32>::max();
    if (v <= double(std::numeric_limits<qint32>::min()))
        return std::numeric_limits<qint32>::min();
    return qint32(v);
}

QString text(const QJsonObject &o, const char *key)
{
    return o.value(QLatin1String(key)).toString();
}

double number(const QJsonObject &o, const char *key)
{
    return o.value(QLatin1String(key)).toDouble();
}

// Reasons that say nothing about the stock.
bool isBlankReason(const QString &reason)
{
    return reason == QStringLiteral("其他") || reason == QStringLiteral("公告");
}

bool isSt(const QString &name)
{
    return name.contains(QLatin1String("ST"));
}

// "5天3板": days and limit-ups of the streak; "首板" when neither is given.
void readStreak(LimitupRow &row)
{
    row.dayCount = 0;
    row.boardCount = 0;
    if (row.boards.contains(QStringLiteral("天"))) {
        QString copy = row.boards;
        copy.replace(QStringLiteral("天"), QStringLiteral(" "));
        copy.replace(QStringLiteral("板"), QStringLiteral(" "));
        const QStringList parts = copy.split(QLatin1Char(' '));
        row.dayCount = parts.value(0).toInt();
        row.boardCount = parts.value(1).toInt();
    }
    if (row.dayCount == 0 && row.boardCount == 0)
        row.boards = QStringLiteral("首板");
}

} // namespace

QString shortConceptWord(const QString &joined)
{
    const QStringList parts = joined.split(QLatin1Char('+'));
    for (const QString &part : parts) {
        if (part.size() < 5)
            return part;
    }
    return QString();
}

bool Monitor::collectPendingDates(const QString &lastDate)
{
    const QDateTime last = Clock::fromText(lastDate + QStringLiteral(" 15:00"), QStringLiteral("yyyy-MM-dd hh:mm"));
    if (!last.isValid())
        return false;
    pendingDates.clear();
    const QDateTime now = Clock::now();
    const QDate today = now.date();
    for (QDate d = last.date().addDays(1); d.isValid() && d <= today; d = d.addDays(1)) {
        if (d.dayOfWeek() > 5)
            continue;
        // Today's list is complete only after the close.
        if (d == today && now < Clock::at(d, QTime(15, 0)))
            break;
        pendingDates.append(d.toString(QStringLiteral("yyyy-MM-dd")));
    }
    pendingDateCount = pendingDates.size();
    if (pendingDateCount < 1)
        return false;
    emit starttimer();
    return true;
}

bool Monitor::fetchLimitupList(const QString &date)
{
    RequestScope scope(this);
    if (!scope.acquired()) {
        qDebug() << "Web API busy: limit-up list refused";
        return false;
    }
    const QString url = webApiBaseUrl + QStringLiteral("api/limituplist=") + date;
    const QByteArray reply = sendRequest(url, 0, QByteArray());
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(reply, &error);
    if (error.error != QJsonParseError::NoError) {
        qDebug().noquote() << "Json文件解析错误。" << url;
        return false;
    }
    // An error object is no day without limit-ups: stored as one, the day
    // would never be asked for again.
    if (!doc.isArray()) {
        qDebug().noquote() << "Limit-up list of" << date << "is no list:" << reply.left(200);
        return false;
    }

    {
        QMutexLocker lock(&todayLimitupMutex);
        limitupDaySummary.date = date;
    }
    apiLimitupRows.clear();
    const QJsonArray items = doc.array();
    for (const QJsonValue &item : items) {
        const QJsonObject o = item.toObject();
        // A stray element is no stock: stored, it would be a row of nothing.
        // A code with its market mark is the stock of its digits.
        const QString code = StockCode::tableCode(text(o, "code"));
        if (code.isEmpty()) {
            qDebug().noquote() << "Limit-up row without a stock code skipped:" << text(o, "code");
            continue;
        }
        LimitupRow row;
        row.code = code;
        row.symbol = row.code + (row.code.startsWith(QLatin1Char('6')) ? QStringLiteral(".SS")
                                                                       : QStringLiteral(".SZ"));
        row.name = text(o, "name");
        row.resons = text(o, "reson1");
        row.reason2 = text(o, "reson2");
        row.reason3 = text(o, "reson3");
        row.description = text(o, "desc");
        row.price = float(number(o, "price"));
        row.inc = float(number(o, "inc") * 100);
        row.circulation_value = truncatedInt(number(o, "value") / 10000);
        row.enter_time = truncatedInt(number(o, "time"));
        row.boards = text(o, "state");
        if (isBlankReason(row.resons))
            row.resons = shortConceptWord(row.reason3);
        if (isBlankReason(row.reason2))
            row.reason2 = shortConceptWord(row.reason3);
        if (!isSt(row.name))
            apiLimitupRows.push_back(std::move(row));
    }
    return true;
}

bool Monitor::parseLimitupReply(const QJsonDocument &doc)
{
    // An error object leaves the list shown as it was; only an empty list
    // empties it.
    if (!doc.isArray()) {
        qDebug() << "Today's limit-up list: the reply is no list";
        emit requestFailed(webKindTodayLimitups);
        return false;
    }
    const QJsonArray items = doc.array();
    if (items.isEmpty()) {
        QMutexLocker lock(&todayLimitupMutex);
        todayLimitupRows.clear();
        return false;
    }

    // Built aside and swapped in at the end, so the GUI thread never reads a
    // half-made list.
    std::vector<LimitupRow> rows;
    std::vector<size_t> blankReasonRows; // positions in rows, not in the reply
    for (const QJsonValue &item : items) {
        const QJsonObject o = item.toObject();
        LimitupRow row;
        row.symbol = text(o, "code");
        row.code = row.symbol.left(6);
        // The first six digits of a longer number are another stock's.
        const bool longer = row.symbol.size() > 6 && row.symbol.at(6).isDigit();
        if (!StockCode::isSixDigits(row.code) || longer)
            continue;
        row.name = text(o, "name");
        row.price = float(number(o, "price"));
        row.inc = float(number(o, "inc") * 100);
        row.circulation_value = truncatedInt(number(o, "value") / 10000);
        const qint64 time = qint64(std::clamp(number(o, "time"), -1e12, 1e12));
        row.enter_time = truncatedInt(double(time));
        row.description = text(o, "desc");
        row.boards = text(o, "state");
        row.resons = text(o, "reson");
        const QDateTime at = Clock::fromSecs(time);
        row.limitupdate = at.toString(QStringLiteral("yyyy-MM-dd"));
        row.time = at.toString(QStringLiteral("hh:mm"));
        readStreak(row);
        if (isSt(row.name))
            continue;
        rows.push_back(std::move(row));
        if (isBlankReason(rows.back().resons))
            blankReasonRows.push_back(rows.size() - 1);
    }

    // Reason repair from the stock table: the first such row of each stock.
    if (!blankReasonRows.empty()) {
        QHash<QString, size_t> firstRowOfCode;
        for (size_t pos : blankReasonRows) {
            if (!firstRowOfCode.contains(rows[pos].code))
                firstRowOfCode.insert(rows[pos].code, pos);
        }
        QReadLocker lock(&stockTableLock);
        for (auto it = firstRowOfCode.cbegin(); it != firstRowOfCode.cend(); ++it) {
            const auto stock = stockMap.find(it.key());
            if (stock == stockMap.end())
                continue;
            const QString word = shortConceptWord(stock->second.nvt3arrs);
            rows[it.value()].resons = word.isEmpty() ? stock->second.industry : word;
        }
    }

    std::stable_sort(rows.begin(), rows.end(),
                     [](const LimitupRow &a, const LimitupRow &b) { return a.time < b.time; });

    // Groups by exact reason, largest first; equal sizes keep the order in
    // which their reasons first appear.
    std::vector<std::vector<LimitupRow>> groups;
    QHash<QString, size_t> groupOfReason;
    for (LimitupRow &row : rows) {
        auto it = groupOfReason.find(row.resons);
        if (it == groupOfReason.end()) {
            it = groupOfReason.insert(row.resons, groups.size());
            groups.emplace_back();
        }
        groups[it.value()].push_back(std::move(row));
    }
    std::stable_sort(groups.begin(), groups.end(),
                     [](const std::vector<LimitupRow> &a, const std::vector<LimitupRow> &b) {
                         return a.size() > b.size();
                     });

    QString hot[3] = {QStringLiteral("无数据"), QStringLiteral("无数据"), QStringLiteral("无数据")};
    qint32 hotNum[3] = {0, 0, 0};
    int slot = 0;
    std::vector<LimitupRow> grouped;
    grouped.reserve(rows.size());
    for (std::vector<LimitupRow> &group : groups) {
        const QString &reason = group.front().resons;
        if (slot < 3 && reason != QStringLiteral("其他")) {
            hot[slot] = reason;
            hotNum[slot] = qint32(group.size());
            ++slot;
        }
        std::move(group.begin(), group.end(), std::back_inserter(grouped));
    }

    {
        QMutexLocker lock(&todayLimitupMutex);
        todayLimitupRows.swap(grouped);
        limitupDaySummary.hot1 = hot[0];
        limitupDaySummary.hot1num = hotNum[0];
        limitupDaySummary.hot2 = hot[1];
        limitupDaySummary.hot2num = hotNum[1];
        limitupDaySummary.hot3 = hot[2];
        limitupDaySummary.hot3num = hotNum[2];
    }
    emit getTableDataFinished(1);
    return true;
}

bool Monitor::applyLimitupList(const QJsonDocument &doc)
{
    if (!doc.isArray()) {
        qDebug() << "Limit-up reasons: the reply is no list";
        emit requestFailed(webKindDayLimitups);
        return false;
    }
    const QJsonArray items = doc.array();
    QWriteLocker lock(&stockTableLock);
    for (const QJsonValue &item : items) {
        const QJsonObject o = item.toObject();
        if (isSt(text(o, "name")))
            continue;
        const auto found = stockMap.find(StockCode::tableCode(text(o, "code")));
        if (found == stockMap.end())
            continue;
        Stock &stock = found->second;
        const QString word = shortConceptWord(text(o, "reson3"));
        const QString fallback = word.isEmpty() ? stock.industry : word;
        QString first = text(o, "reson1");
        if (first.isEmpty() || isBlankReason(first))
            first = fallback;
        // "公告" stays in the second reason.
        QString second = text(o, "reson2");
        if (second.isEmpty() || second == QStringLiteral("其他"))
            second = fallback;
        stock.nvt2arrs = second;
        stock.nvt1arrs = first;
        const QString description = text(o, "desc");
        if (!description.isEmpty())
            stock.description = description;
        // Only a number is a value: without one the stored value stays (the
        // close writes the table's back).
        const QJsonValue value = o.value(QLatin1String("value"));
        if (value.isDouble())
            stock.circulation_value = truncatedInt(value.toDouble() / 10000);
        stock.limitupTime = truncatedInt(number(o, "time"));
        stock.boards = text(o, "state");
    }
    return true;
}
