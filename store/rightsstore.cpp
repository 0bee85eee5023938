// StockSqlMng: the ex-rights events and share changes sent by the web API.

#include "stocksqlmng.h"

#include "clock.h"
#include "globals.h"
#include "stockcode.h"

#include <QDate>
#include <QDebug>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QScopeGuard>
#include <QSet>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QVariant>

#include <cmath>
#include <vector>

// --- XDXR_DATA and SHARE_EVENT ------------------------------------------------
// Both tables come with the shipped database; nothing here creates or alters
// them. SHARE_EVENT differs between releases, so its columns are looked up
// (shareColumns) and only those names, never text from the reply, are joined
// into the share statements.

static const char kSelectXdxr[] =
    "SELECT ID FROM XDXR_DATA WHERE SYMBOL = :symbol AND DATE = :date LIMIT 1";
static const char kUpdateXdxr[] =
    "UPDATE XDXR_DATA SET TYPE = :type, BONUS_RATIO = :bonus, CASH_DIV = :cash, "
    "RATION_RATIO = :ration_ratio, RATION_PRICE = :ration_price, UPDATED_AT = :updated "
    "WHERE ID = :id";
static const char kInsertXdxr[] =
    "INSERT INTO XDXR_DATA (SYMBOL, DATE, TYPE, BONUS_RATIO, CASH_DIV, RATION_RATIO, "
    "RATION_PRICE, UPDATED_AT) VALUES (:symbol, :date, :type, :bonus, :cash, :ration_ratio, "
    ":ration_price, :updated)";
static const char kShareTableInfo[] = "PRAGMA table_info(SHARE_EVENT)";

// The writer always stores this event type.
static const int kXdxrType = 1;

// ---------------------------------------------------------------------------

namespace {

constexpr double kEpsilon = 0.000001;

struct ShareColumns
{
    QString pre;   // PRE_SHARES, else PRE_SHARE, else empty
    QString post;  // POST_SHARES, else POST_SHARE, else empty
    bool hasEvent = false;
    bool hasUpdatedAt = false;
    bool usable = false;
};

// The columns of SHARE_EVENT; false when they cannot be read (a missing
// table reads as no columns, which is no error).
bool shareColumns(QSqlDatabase db, ShareColumns &c)
{
    QSqlQuery query(db);
    QSet<QString> names;
    if (!query.exec(QLatin1String(kShareTableInfo))) {
        qDebug() << "Share event columns error:" << query.lastError().text();
        return false;
    }
    while (query.next())
        names.insert(query.value(1).toString());
    auto pick = [&names](const char *first, const char *second) {
        if (names.contains(QLatin1String(first)))
            return QString::fromLatin1(first);
        if (names.contains(QLatin1String(second)))
            return QString::fromLatin1(second);
        return QString();
    };
    c.pre = pick("PRE_SHARES", "PRE_SHARE");
    c.post = pick("POST_SHARES", "POST_SHARE");
    c.hasEvent = names.contains(QStringLiteral("EVENT"));
    c.hasUpdatedAt = names.contains(QStringLiteral("UPDATED_AT"));
    c.usable = !c.pre.isEmpty() && !c.post.isEmpty() && names.contains(QStringLiteral("SYMBOL"))
               && names.contains(QStringLiteral("DATE"));
    return true;
}

// One event object, with the key of the inner member it came from (empty
// for events of a plain array).
struct RightsEvent
{
    QJsonObject object;
    QString fallbackKey;
};

// The events under one outer member: an array of objects, or an object
// whose array members hold them. Anything else holds none.
void collectEvents(const QJsonValue &value, std::vector<RightsEvent> &out)
{
    auto takeArray = [&out](const QJsonArray &array, const QString &key) {
        for (const QJsonValue &v : array) {
            const QJsonObject o = v.toObject();
            if (!o.isEmpty())
                out.push_back({o, key});
        }
    };
    if (value.isArray()) {
        takeArray(value.toArray(), QString());
    } else if (value.isObject()) {
        const QJsonObject inner = value.toObject();
        for (auto it = inner.begin(); it != inner.end(); ++it) {
            if (it.value().isArray())
                takeArray(it.value().toArray(), it.key());
        }
    }
}

// A share count: a number, or numeric text; anything else is 0.
double shareCount(const QJsonValue &v)
{
    if (v.isString())
        return v.toString().trimmed().toDouble();
    return v.toDouble();
}

// "20240105" -> "2024-01-05"; any other text is kept.
QString dashedDate(const QString &date)
{
    if (date.size() != 8 || date.contains(QLatin1Char('-')))
        return date;
    return date.left(4) + QLatin1Char('-') + date.mid(4, 2) + QLatin1Char('-') + date.mid(6, 2);
}

void advanceNewest(QDate &newest, const QString &date)
{
    const QDate d = QDate::fromString(date, QStringLiteral("yyyy-MM-dd"));
    if (d.isValid() && (!newest.isValid() || d > newest))
        newest = d;
}

// QSettings is not safe to share between threads: the write runs on the
// thread that owns tradeSettings, queued there when we are elsewhere.
void storeAdjustDate(const QString &date)
{
    QSettings *settings = tradeSettings;
    if (!settings)
        return;
    auto write = [settings, date] {
        settings->setValue(QStringLiteral("Data/AdjustLastUpdateDate"), date);
        settings->sync();
    };
    if (settings->thread() == QThread::currentThread())
        write();
    else
        QMetaObject::invokeMethod(settings, write, Qt::QueuedConnection);
}

} // namespace

void StockSqlMng::saveRightsData(const QJsonObject &data)
{
    const qint64 now = Clock::now().toSecsSinceEpoch();
    int xdxrInserted = 0, xdxrUpdated = 0, shareInserted = 0, shareUpdated = 0;
    QDate newest;
    // Every way out but the last tells the waiting refresh it failed.
    bool saved = false;
    const auto report = qScopeGuard([&] {
        if (!saved)
            emit rightsDataSaveFailed();
    });

    QSqlDatabase db = database();
    // Without a transaction every row would be committed on its own and a
    // failure could not be undone.
    if (!db.transaction()) {
        qDebug() << "saveRightsData commit failed:" << db.lastError().text();
        return;
    }
    QSqlQuery find(db), update(db), insert(db);
    QSqlQuery shareFind(db), shareUpdate(db), shareInsert(db);
    // The run is one unit. A row that fails, or a lookup that fails (which
    // is no answer, not "absent"), rolls everything back: the newest date is
    // then not stored either, so the next request asks for these events
    // again instead of skipping them for good.
    auto fail = [&](const char *what, const QSqlQuery &query, const QString &code, const QString &date) {
        qDebug() << what << code << date << query.lastError().text();
        for (QSqlQuery *q : {&find, &update, &insert, &shareFind, &shareUpdate, &shareInsert})
            q->finish();
        db.rollback();
    };

    ShareColumns share;
    if (!shareColumns(db, share)) {
        db.rollback();
        return;
    }
    find.prepare(QLatin1String(kSelectXdxr));
    update.prepare(QLatin1String(kUpdateXdxr));
    insert.prepare(QLatin1String(kInsertXdxr));
    if (share.usable) {
        shareFind.prepare(QStringLiteral("SELECT ID, %1, %2 FROM SHARE_EVENT WHERE SYMBOL = :s AND DATE = :d LIMIT 1")
                              .arg(share.pre, share.post));
        QString set = QStringLiteral("UPDATE SHARE_EVENT SET %1 = :pre, %2 = :post").arg(share.pre, share.post);
        QString columns = QStringLiteral("INSERT INTO SHARE_EVENT (SYMBOL, DATE, %1, %2").arg(share.pre, share.post);
        QString values = QStringLiteral(") VALUES (:s, :d, :pre, :post");
        if (share.hasEvent) {
            set += QStringLiteral(", EVENT = :e");
            columns += QStringLiteral(", EVENT");
            values += QStringLiteral(", :e");
        }
        if (share.hasUpdatedAt) {
            set += QStringLiteral(", UPDATED_AT = :t");
            columns += QStringLiteral(", UPDATED_AT");
            values += QStringLiteral(", :t");
        }
        shareUpdate.prepare(set + QStringLiteral(" WHERE ID = :id"));
        shareInsert.prepare(columns + values + QLatin1Char(')'));
    }

    std::vector<RightsEvent> events;
    for (auto outer = data.begin(); outer != data.end(); ++outer) {
        events.clear();
        collectEvents(outer.value(), events);
        for (const RightsEvent &ev : events) {
            const QJsonObject &o = ev.object;
            // The table's six digits, market mark read: "SH600000" is not
            // stored as "SH6000", nor "30199" as a stock.
            const QString listed = o.value(QLatin1String("code")).toString();
            const QString code = StockCode::tableCode(listed);
            if (code.isEmpty() && !listed.trimmed().isEmpty())
                qDebug().noquote() << "Ex-rights event without a stock code skipped:" << listed;
            QString date = o.value(QLatin1String("drexDate")).toString();
            if (date.isEmpty())
                date = o.value(QLatin1String("date")).toString();
            if (date.isEmpty())
                date = ev.fallbackKey;
            if (date.isEmpty())
                date = outer.key();
            date = dashedDate(date);
            const QString event = o.value(QLatin1String("event")).toString().trimmed();
            const double bonus = o.value(QLatin1String("songzhuangu")).toDouble();
            const double cash = o.value(QLatin1String("fenhong")).toDouble();
            const double rationRatio = o.value(QLatin1String("peigu")).toDouble();
            const double rationPrice = o.value(QLatin1String("peigujia")).toDouble();
            const bool keyed = !code.isEmpty() && !date.isEmpty();

            if (keyed && (bonus > kEpsilon || cash > kEpsilon || rationRatio > kEpsilon)) {
                find.bindValue(QStringLiteral(":symbol"), code);
                find.bindValue(QStringLiteral(":date"), date);
                if (!find.exec()) {
                    fail("Find rights data error:", find, code, date);
                    return;
                }
                if (find.next()) {
                    const QVariant id = find.value(0);
                    find.finish();
                    update.bindValue(QStringLiteral(":type"), kXdxrType);
                    update.bindValue(QStringLiteral(":bonus"), bonus);
                    update.bindValue(QStringLiteral(":cash"), cash);
                    update.bindValue(QStringLiteral(":ration_ratio"), rationRatio);
                    update.bindValue(QStringLiteral(":ration_price"), rationPrice);
                    update.bindValue(QStringLiteral(":updated"), now);
                    update.bindValue(QStringLiteral(":id"), id);
                    if (!update.exec()) {
                        fail("Update rights data error:", update, code, date);
                        return;
                    }
                    ++xdxrUpdated;
                } else {
                    find.finish();
                    insert.bindValue(QStringLiteral(":symbol"), code);
                    insert.bindValue(QStringLiteral(":date"), date);
                    insert.bindValue(QStringLiteral(":type"), kXdxrType);
                    insert.bindValue(QStringLiteral(":bonus"), bonus);
                    insert.bindValue(QStringLiteral(":cash"), cash);
                    insert.bindValue(QStringLiteral(":ration_ratio"), rationRatio);
                    insert.bindValue(QStringLiteral(":ration_price"), rationPrice);
                    insert.bindValue(QStringLiteral(":updated"), now);
                    if (!insert.exec()) {
                        fail("Insert rights data error:", insert, code, date);
                        return;
                    }
                    ++xdxrInserted;
                }
                advanceNewest(newest, date);
            }

            // An event text that is a plain number is a row of another kind,
            // not a share change.
            bool numericEvent = false;
            event.toLongLong(&numericEvent, 10);
            if (!share.usable || !keyed || numericEvent)
                continue;
            const double pre = shareCount(o.contains(QLatin1String("preShares"))
                                              ? o.value(QLatin1String("preShares"))
                                              : o.value(QLatin1String("pre_shares")));
            const double post = shareCount(o.contains(QLatin1String("postShares"))
                                               ? o.value(QLatin1String("postShares"))
                                               : o.value(QLatin1String("post_shares")));
            if (!(post > 0 && (pre <= 0 || std::fabs(post - pre) > kEpsilon)))
                continue;
            shareFind.bindValue(QStringLiteral(":s"), code);
            shareFind.bindValue(QStringLiteral(":d"), date);
            if (!shareFind.exec()) {
                fail("Find share event error:", shareFind, code, date);
                return;
            }
            if (shareFind.next()) {
                const QVariant id = shareFind.value(0);
                shareFind.finish();
                shareUpdate.bindValue(QStringLiteral(":pre"), pre);
                shareUpdate.bindValue(QStringLiteral(":post"), post);
                if (share.hasEvent)
                    shareUpdate.bindValue(QStringLiteral(":e"), event);
                if (share.hasUpdatedAt)
                    shareUpdate.bindValue(QStringLiteral(":t"), now);
                shareUpdate.bindValue(QStringLiteral(":id"), id);
                if (!shareUpdate.exec()) {
                    fail("Update share event error:", shareUpdate, code, date);
                    return;
                }
                ++shareUpdated;
            } else {
                shareFind.finish();
                shareInsert.bindValue(QStringLiteral(":s"), code);
                shareInsert.bindValue(QStringLiteral(":d"), date);
                shareInsert.bindValue(QStringLiteral(":pre"), pre);
                shareInsert.bindValue(QStringLiteral(":post"), post);
                if (share.hasEvent)
                    shareInsert.bindValue(QStringLiteral(":e"), event);
                if (share.hasUpdatedAt)
                    shareInsert.bindValue(QStringLiteral(":t"), now);
                if (!shareInsert.exec()) {
                    fail("Insert share event error:", shareInsert, code, date);
                    return;
                }
                ++shareInserted;
            }
            advanceNewest(newest, date);
        }
    }

    // Statements still open would keep the commit from finishing.
    find.finish();
    shareFind.finish();
    if (!db.commit()) {
        qDebug() << "saveRightsData commit failed:" << db.lastError().text();
        db.rollback();
        return;
    }
    if (xdxrInserted > 0 || xdxrUpdated > 0)
        qDebug() << "XDXR_DATA inserted" << xdxrInserted << "updated" << xdxrUpdated;
    if (shareInserted > 0 || shareUpdated > 0)
        qDebug() << "SHARE_EVENT inserted" << shareInserted << "updated" << shareUpdated;
    if (newest.isValid())
        storeAdjustDate(newest.toString(QStringLiteral("yyyy-MM-dd")));
    saved = true;
    emit rightsDataSaved(xdxrInserted, xdxrUpdated, shareInserted, shareUpdated);
}
