// Ex-rights data, short codes, new stocks and the code list files.

#include "monitor.h"
#include "monitorrequestscope.h"

#include "globals.h"
#include "netcomm.h"
#include "savefile.h"
#include "stockcode.h"
#include "stocktable.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QReadLocker>

namespace {

QString text(const QJsonObject &o, const char *key)
{
    return o.value(QLatin1String(key)).toString();
}

// A number that may also come as numeric text.
double number(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isString() ? v.toString().toDouble() : v.toDouble();
}

// The list of a short-code reply: the reply itself or its "data", "list"
// or "stocks" member; false when it holds none.
bool findShortCodeList(const QJsonDocument &doc, QJsonArray &list)
{
    if (doc.isArray()) {
        list = doc.array();
        return true;
    }
    const QJsonObject o = doc.object();
    for (const char *member : {"data", "list", "stocks"}) {
        const QJsonValue v = o.value(QLatin1String(member));
        if (v.isArray()) {
            list = v.toArray();
            return true;
        }
    }
    return false;
}

} // namespace

QJsonArray shortCodeList(const QJsonDocument &doc)
{
    QJsonArray list;
    findShortCodeList(doc, list);
    return list;
}

bool Monitor::applyAdjustData(const QJsonDocument &doc)
{
    // An error object is no update without events: nothing is stored, and
    // the refresh says it failed instead of counting 0 new events.
    const QJsonValue adjust = doc.object().value(QStringLiteral("adjust_data"));
    if (!adjust.isObject()) {
        qDebug() << "Ex-rights data: the reply holds no adjust_data object";
        emit requestFailed(webKindAdjustData);
        return false;
    }
    const QJsonObject data = adjust.toObject();
    emit updateRightsData(data);
    emit adjustDataFetched();
    return true;
}

bool Monitor::applyShortCodes(const QJsonDocument &doc)
{
    // An error object is no empty list: the update says it failed.
    QJsonArray list;
    if (!findShortCodeList(doc, list)) {
        qDebug() << "Short codes: the reply holds no list";
        emit requestFailed(webKindShortCodes);
        return false;
    }
    // Every usable entry goes to the store, loaded stock or not: the names
    // are stored when the refresh says so, and the records take them from
    // there (savePinyinData), never in memory alone.
    const int total = list.size();
    int unusable = 0;
    QJsonArray data;
    for (const QJsonValue &item : list) {
        QJsonObject o = item.toObject();
        const QString code = StockCode::tableCode(text(o, "code"));
        if (code.isEmpty() || text(o, "py").isEmpty()) {
            ++unusable;
            continue;
        }
        o.insert(QStringLiteral("code"), code);
        data.append(o);
    }
    if (unusable > 0)
        qDebug() << "Short codes:" << unusable << "entries without a stock code or short letters left out";
    if (data.isEmpty())
        emit pinyinUpdateFinished(0, total, 0);
    else
        emit updatePinyinData(data, 0, total, data.size());
    return true;
}

bool Monitor::fetchNewStocks(std::vector<Stock> &stocks)
{
    RequestScope scope(this);
    if (!scope.acquired()) {
        qDebug() << "Web API busy: new stocks refused";
        return false;
    }
    const QString url = webApiBaseUrl + QStringLiteral("api/newstock");
    const QByteArray reply = sendRequest(url, 0, QByteArray());
    if (reply.isEmpty())
        return false;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(reply, &error);
    if (error.error != QJsonParseError::NoError) {
        qDebug().noquote() << "Json文件解析错误。" << url;
        return false;
    }
    const QJsonValue list = doc.object().value(QStringLiteral("stock_list"));
    if (!list.isArray()) {
        qDebug() << "New stocks: the reply holds no stock_list";
        return false;
    }
    stocks.clear();
    const QJsonArray items = list.toArray();
    for (const QJsonValue &item : items) {
        const QJsonObject o = item.toObject();
        Stock s;
        s.id = qint32(number(o, "id"));
        s.code = text(o, "code");
        // Without an id or a code the row could not be matched again.
        if (s.id <= 0 || s.code.isEmpty()) {
            qDebug() << "New stock without id or code skipped";
            continue;
        }
        s.name = text(o, "name");
        s.nvt1arrs = text(o, "nvt1arrs");
        s.nvt2arrs = text(o, "nvt2arrs");
        s.nvt3arrs = text(o, "nvt3arrs");
        s.industry = text(o, "industry");
        stocks.push_back(std::move(s));
    }
    return true;
}

bool Monitor::updateCodeListFiles()
{
    // Held until the files are written: a close asked during the request
    // runs when the request ends (requestsEnded), and nothing may be written
    // after it. The writing runs no event loop.
    RequestScope scope(this);
    if (!scope.acquired()) {
        // The list belongs to the request of this thread that waits.
        qDebug() << "Web API busy: code list refused";
        return false;
    }
    // Until a list arrives nothing may be renamed after it.
    daySnapshotStocks.clear();
    // The path keeps its leading "/"; the access manager sends the doubled
    // slash as one.
    const QByteArray reply = sendRequest(webApiBaseUrl + QStringLiteral("/api/getlist"), 0, QByteArray());
    const QJsonArray list = shortCodeList(QJsonDocument::fromJson(reply));

    QByteArray codeList;
    QByteArray codeFile;
    std::vector<Stock> stocks;
    int unusable = 0;
    for (const QJsonValue &item : list) {
        const QJsonObject o = item.toObject();
        const QString code = StockCode::tableCode(text(o, "code"));
        if (code.isEmpty()) {
            ++unusable;
            continue;
        }
        // An entry without a name keeps the stock's own: in the files from
        // the stock table, in stockinfo by the renaming (rematchNames).
        const QString name = text(o, "name");
        QString fileName = name;
        if (name.trimmed().isEmpty()) {
            QReadLocker lock(&stockTableLock);
            const auto known = stockMap.find(code);
            fileName = known != stockMap.end() ? known->second.name : QString();
        }
        codeList += (code + QLatin1Char(',') + fileName + QLatin1Char(',') + text(o, "py")
                     + QLatin1Char('\n'))
                        .toUtf8();
        const QString market = code.startsWith(QLatin1Char('6')) ? QStringLiteral("SH")
                                                                 : QStringLiteral("SZ");
        codeFile += (market + code + QLatin1Char('|') + fileName + QLatin1Char('|')
                     + QString::number(number(o, "price"), 'f', 2) + QLatin1Char('|')
                     + text(o, "industry") + QLatin1Char('\n'))
                        .toUtf8();
        Stock s;
        s.code = code;
        s.name = name;
        stocks.push_back(std::move(s));
    }
    if (unusable > 0)
        qDebug() << "Code list:" << unusable << "entries without a stock code left out";
    // A failed download must not empty the files or rename every stock.
    if (stocks.empty()) {
        qDebug() << "Code list: no stocks received; files and names left as they were";
        return false;
    }

    const QString dir = appDirPath + QStringLiteral("/data/");
    // The two lists must agree: both are replaced or neither, and a caller
    // must not take half a list as done.
    QString error;
    QStringList leftNew;
    if (!writeFilesWhole({{dir + QStringLiteral("code_list.txt"), codeList}, {dir + QStringLiteral("code.txt"), codeFile}},
                         &error, &leftNew)) {
        if (leftNew.isEmpty())
            qDebug().noquote() << "Code list files not written:" << error;
        else
            qDebug().noquote() << "Code list files do not agree, new on disk:" << leftNew.join(QStringLiteral(", "))
                               << "-" << error;
        return false;
    }
    daySnapshotStocks.swap(stocks);
    return true;
}
