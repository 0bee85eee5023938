// The stock records and the stockinfo rows they were read from hold one
// state in two places. Invariants, checked after every event of seeded
// random sequences (a failure prints the seed and the events; one seed again
// with KELVANE_STORE_SEED=<seed>, more with KELVANE_STORE_SEEDS=<n>):
//
//  1. Every live record's name, short letters, concept texts, description
//     and circulating value are its row's: a change the store took is in
//     both, one it refused in neither (a reload or the close then writes
//     nothing older over it).
//  2. Every live record's limits are those of its name and board from its
//     stored close (no quote comes in these sequences): a rename that moves
//     it to another band renews them at once.
//  3. No live record is named like an ST stock or "-" (those are not loaded)
//     after a reload.
//
// Events: renames from the web API's short-code list (some entries with a
// market mark, some naming no stock, some blank), the same refused by the
// database, reasons taken into the records and stored or refused (the
// records put back), a reload, the close's write-back, and an update's
// new-stock list naming loaded stocks again (a listing's first days' mark
// dropped from its stored name, with no reload after it).

#include "testmain.h"

#include "daylimits.h"
#include "stocktable.h"
#include "storetestutil.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QReadLocker>
#include <QSqlQuery>
#include <QTest>
#include <QWriteLocker>

namespace {

enum Event { Rename, RefusedRename, Reasons, RefusedReasons, Reload, CloseWriteBack, NewStockList, EventCount };
const char *const eventNames[EventCount] = {"rename", "refused rename", "reasons", "refused reasons", "reload",
                                            "close write-back", "new-stock list"};

const char *const codeForms[] = {"600000", "SH600000", "000001.SZ", "300750", "sz300750", "688001",
                                 "600008", "002009", "300011", "SH000001", "30199", "600005"};
const char *const names[] = {"新名", "ST新名", "*ST新名", "", "  ", "N新股", "C新股", "另一名"};

bool refuse(const QString &column)
{
    return QSqlQuery(stockDb).exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE OF %1 ON stockinfo "
                                                  "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                                       .arg(column));
}

bool allowAgain()
{
    return QSqlQuery(stockDb).exec(QStringLiteral("DROP TRIGGER IF EXISTS refuse"));
}

// The first broken invariant, or empty.
QString brokenInvariant()
{
    QSqlQuery q(stockDb);
    if (!q.exec(QStringLiteral("SELECT id, name, pinying, nvt1arrs, nvt2arrs, nvt3arrs, description, "
                               "circulation_value FROM stockinfo")))
        return QStringLiteral("rows not read");
    QHash<int, QStringList> rows;
    while (q.next()) {
        QStringList values;
        for (int i = 1; i < 8; ++i)
            values << q.value(i).toString();
        rows.insert(q.value(0).toInt(), values);
    }
    QReadLocker lock(&stockTableLock);
    for (const Stock *s : stockList) {
        const QStringList held{s->name,        s->pinying,     s->nvt1arrs, s->nvt2arrs,
                               s->nvt3arrs,    s->description, QString::number(s->circulation_value)};
        if (rows.value(s->id) != held)
            return QStringLiteral("1: %1 holds %2, its row %3")
                .arg(s->code, held.join(QLatin1Char('|')), rows.value(s->id).join(QLatin1Char('|')));
        const DayLimits limits = dayLimits(s->code, s->name, s->price);
        if (limits.up != s->limitUpPrice || limits.down != s->limitDownPrice)
            return QStringLiteral("2: %1 %2 has limits %3/%4, its name's are %5/%6")
                .arg(s->code, s->name)
                .arg(double(s->limitUpPrice))
                .arg(double(s->limitDownPrice))
                .arg(double(limits.up))
                .arg(double(limits.down));
    }
    return QString();
}

struct Sequence
{
    QRandomGenerator random;
    QStringList events;
    bool reloaded = false;

    explicit Sequence(quint32 seed)
        : random(seed)
    {
    }

    template <typename T, size_t N>
    const T &pick(const T (&from)[N])
    {
        return from[random.bounded(int(N))];
    }

    QJsonArray shortCodes()
    {
        QJsonArray list;
        const int count = 1 + random.bounded(3);
        for (int i = 0; i < count; ++i)
            list << QJsonObject{{"code", QString::fromLatin1(pick(codeForms))},
                                {"py", QStringLiteral("P%1").arg(random.bounded(100))},
                                {"name", QString::fromUtf8(pick(names))}};
        return list;
    }

    // Runs one event; false when its own step failed.
    bool run(Event event)
    {
        StockSqlMng store;
        switch (event) {
        case Rename:
        case RefusedRename: {
            const QJsonArray list = shortCodes();
            events << QStringLiteral("%1 %2").arg(QLatin1String(eventNames[event]),
                                                  QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)));
            if (event == RefusedRename && !refuse(QStringLiteral("pinying")))
                return false;
            store.savePinyinData(list, 0, list.size(), list.size());
            return allowAgain();
        }
        case Reasons:
        case RefusedReasons: {
            const auto before = StockSqlMng::conceptFieldsOfTable();
            QString code;
            {
                QWriteLocker lock(&stockTableLock);
                if (stockList.empty())
                    return true;
                Stock *s = stockList[size_t(random.bounded(int(stockList.size())))];
                code = s->code;
                s->nvt2arrs = QStringLiteral("概念%1").arg(random.bounded(100));
                s->circulation_value = random.bounded(100000);
            }
            events << QStringLiteral("%1 %2").arg(QLatin1String(eventNames[event]), code);
            if (event == RefusedReasons && !refuse(QStringLiteral("nvt2arrs")))
                return false;
            if (!store.saveConceptArrays(false))
                StockSqlMng::putBackConceptFields(before);
            return allowAgain();
        }
        case Reload:
            events << QLatin1String(eventNames[event]);
            reloaded = true;
            return store.loadStocks();
        case CloseWriteBack:
            events << QLatin1String(eventNames[event]);
            return store.saveStockInfo();
        case NewStockList: {
            std::vector<Stock> listed;
            {
                QReadLocker lock(&stockTableLock);
                const int count = stockList.empty() ? 0 : 1 + random.bounded(2);
                for (int i = 0; i < count; ++i) {
                    Stock s;
                    const Stock *held = stockList[size_t(random.bounded(int(stockList.size())))];
                    s.id = held->id;
                    s.code = held->code;
                    s.name = QString::fromUtf8(pick(names));
                    listed.push_back(s);
                }
            }
            QStringList named;
            for (const Stock &s : listed)
                named << s.code + QLatin1Char(' ') + s.name;
            events << QStringLiteral("%1 %2").arg(QLatin1String(eventNames[event]), named.join(QStringLiteral(", ")));
            return store.insertStocks(listed, store.maxStockId());
        }
        case EventCount:
            break;
        }
        return false;
    }
};

QString runSeed(quint32 seed, int length)
{
    if (openFreshStockDb().isEmpty() || !StockSqlMng().loadStocks())
        return QStringLiteral("no stock table");
    Sequence sequence(seed);
    for (int i = 0; i < length; ++i) {
        const Event event = Event(sequence.random.bounded(int(EventCount)));
        if (!sequence.run(event))
            return QStringLiteral("seed %1: step failed\n%2").arg(seed).arg(sequence.events.join(QLatin1Char('\n')));
        QString broken = brokenInvariant();
        if (broken.isEmpty() && event == Reload) {
            QReadLocker lock(&stockTableLock);
            for (const Stock *s : stockList) {
                if (s->name.contains(QLatin1String("ST")) || s->name == QLatin1String("-"))
                    broken = QStringLiteral("3: %1 %2 loaded").arg(s->code, s->name);
            }
        }
        if (!broken.isEmpty())
            return QStringLiteral("seed %1: invariant %2\nafter:\n%3")
                .arg(seed)
                .arg(broken, sequence.events.join(QLatin1Char('\n')));
    }
    return QString();
}

} // namespace

class StoredRecordSequenceTest : public QObject
{
    Q_OBJECT
private slots:
    void cleanupTestCase() { StockSqlMng::closeDatabase(); }

    void randomSequences()
    {
        QList<quint32> seeds = {1, 2, 3, 4, 5, 6};
        if (qEnvironmentVariableIsSet("KELVANE_STORE_SEED"))
            seeds = {quint32(qEnvironmentVariableIntValue("KELVANE_STORE_SEED"))};
        else if (qEnvironmentVariableIsSet("KELVANE_STORE_SEEDS")) {
            seeds.clear();
            for (int seed = 1; seed <= qEnvironmentVariableIntValue("KELVANE_STORE_SEEDS"); ++seed)
                seeds << quint32(seed);
        }
        for (const quint32 seed : qAsConst(seeds)) {
            const QString failure = runSeed(seed, 40);
            QVERIFY2(failure.isEmpty(), qPrintable(failure));
        }
    }
};
KELVANE_TEST(StoredRecordSequenceTest)

#include "tst_storedrecordsequences.moc"
