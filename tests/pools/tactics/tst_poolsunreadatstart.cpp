// A pool whose stocks the store could not give at the start (another program
// held it locked) is not a pool without stocks: its stocks are read again
// once the store answers, and until then nothing sends or writes it as
// empty (a 同步分享 would replace the server's copy, an export the user's
// file, by a pool without its stocks).

#include "customtreewidgetitem.h"
#include "databaselock.h"
#include "fakewebapi.h"
#include "favfixture.h"
#include "favstore.h"
#include "globals.h"
#include "netcomm.h"
#include "poolfiles.h"
#include "scriptedprompts.h"
#include "stocksqlmng.h"
#include "testmain.h"
#include "webapistate.h"

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <memory>

using namespace FavFixture;

namespace {

// The codes of a sent pool document, depth first.
void collectCodes(const QJsonObject &node, QStringList &codes)
{
    if (node.value(QStringLiteral("node_type")).toString() == QLatin1String("stock"))
        codes << node.value(QStringLiteral("code")).toString();
    for (const QJsonValue &child : node.value(QStringLiteral("children")).toArray())
        collectCodes(child.toObject(), codes);
}

QStringList sentCodes(const FakeWebApi::Request &request)
{
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    QStringList codes;
    collectCodes(body.value(QStringLiteral("pool_json")).toObject().value(QStringLiteral("root")).toObject(), codes);
    return codes;
}

} // namespace

class PoolsUnreadAtStartTest : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        // 根 is shared as "s-1"; 池 holds 600000 and 000001, its 子 300750.
        QVERIFY(freshSharedPoolStores());
        api.reset(new FakeWebApi);
        QVERIFY(api->listen());
        api->setRoute(QStringLiteral("api/shares/s-1"), 200, "{}");
        api->setRoute(QStringLiteral("api/shares"), 200, "{\"share_id\":\"s-2\"}");
        webApiBaseUrl = api->baseUrl();
        loginToken = QStringLiteral("tok");
    }
    void cleanup()
    {
        lock.reset();
        host.reset();
        tacticPoolItem = nullptr;
        api.reset();
        loginToken.clear();
        webApiBaseUrl.clear();
        closeFavDatabase();
        StockSqlMng::closeDatabase();
    }

    void aPoolUnreadAtStartIsNeverSentWithoutItsStocks_data()
    {
        QTest::addColumn<QString>("lockAt");   // "start": while the tree loads; "still": also while it sends
        QTest::addColumn<QString>("action");   // 同步分享 of 根, or 分享策略池 of 子
        QTest::addColumn<QStringList>("sent"); // the codes the server gets; empty: nothing sent
        const QStringList all = {"600000", "000001", "300750"};
        QTest::newRow("同步分享, the store locked at the start") << "start" << "sync" << all;
        QTest::newRow("同步分享, the store still locked") << "still" << "sync" << QStringList();
        QTest::newRow("分享策略池, the store locked at the start") << "start" << "share" << QStringList({"300750"});
        QTest::newRow("control: 同步分享, the store free") << "" << "sync" << all;
        QTest::newRow("control: 分享策略池, the store free") << "" << "share" << QStringList({"300750"});
    }
    void aPoolUnreadAtStartIsNeverSentWithoutItsStocks()
    {
        QFETCH(QString, lockAt);
        QFETCH(QString, action);
        QFETCH(QStringList, sent);
        ScriptedPrompts prompts;
        start(lockAt);
        auto *pool = find(host->tree, action == QLatin1String("sync") ? QStringLiteral("根") : QStringLiteral("子"));
        QVERIFY(pool);
        host->tree->setCurrentItem(pool);
        const char *method = action == QLatin1String("sync") ? "PUT" : "POST";
        if (action == QLatin1String("sync")) {
            host->tree->syncSharedPool();
        } else {
            host->tree->onDialog = [](QDialog *) { return QDialog::Accepted; };
            host->tree->sharePool();
        }
        QList<FakeWebApi::Request> sends;
        for (const FakeWebApi::Request &r : api->requests()) {
            if (r.method == method)
                sends << r;
        }
        if (sent.isEmpty()) {
            QVERIFY2(sends.isEmpty(), qPrintable(sentCodes(sends.value(0)).join(',')));
            QVERIFY(titledMessages(prompts).join('\n').contains(QStringLiteral("无法读取")));
            return;
        }
        QCOMPARE(sends.size(), 1);
        QCOMPARE(sentCodes(sends.first()), sent);
        QVERIFY(pool->data(0, SharedRole).toBool());
        QVERIFY(!pool->data(0, ShareDirtyRole).toBool());
    }

    // The files of a pool whose stocks could not be read at the start: the
    // list and tree files (every stock below it), the CSV and the block
    // file (its own stocks).
    void anExportOfAPoolUnreadAtStartHoldsItsStocks_data()
    {
        QTest::addColumn<QString>("lockAt");
        QTest::addColumn<QString>("kind");    // list, tree, csv, block
        QTest::addColumn<bool>("written");    // a file holding 000001, else none
        for (const char *kind : {"list", "tree", "csv", "block"}) {
            QTest::addRow("%s, the store locked at the start", kind) << "start" << kind << true;
            QTest::addRow("%s, the store still locked", kind) << "still" << kind << false;
            QTest::addRow("control: %s, the store free", kind) << "" << kind << true;
        }
    }
    void anExportOfAPoolUnreadAtStartHoldsItsStocks()
    {
        QFETCH(QString, lockAt);
        QFETCH(QString, kind);
        QFETCH(bool, written);
        ScriptedPrompts prompts;
        start(lockAt);
        auto *pool = find(host->tree, QStringLiteral("池"));
        tacticPoolItem = pool;
        host->tree->setCurrentItem(pool);
        const QString asked = QDir(appDirPath).filePath(QStringLiteral("池导出.") + kind);
        // The list and tree exports add their own suffix.
        const QString path = asked
            + (kind == QLatin1String("list") ? QStringLiteral(".dat")
               : kind == QLatin1String("tree") ? QStringLiteral(".st") : QString());
        QFile::remove(path);
        prompts.queuePath(asked);
        if (kind == QLatin1String("list"))
            host->tree->exportPoolList(pool);
        else if (kind == QLatin1String("tree"))
            host->tree->exportPoolTree(pool);
        else if (kind == QLatin1String("csv"))
            host->tree->exportCsv(pool);
        else
            host->tree->exportTdxBlock();
        // The list and tree files hold texts in UTF-16, the others in UTF-8.
        const bool utf16 = kind == QLatin1String("list") || kind == QLatin1String("tree");
        const QString code = QStringLiteral("000001");
        const QByteArray codeBytes = utf16 ? QByteArray(reinterpret_cast<const char *>(code.utf16()), code.size() * 2)
                                           : code.toUtf8();
        const QString shown = titledMessages(prompts).join('\n');
        if (!written) {
            QVERIFY2(!QFileInfo::exists(path), qPrintable(shown));
            QVERIFY2(shown.contains(QStringLiteral("无法读取")), qPrintable(shown));
            return;
        }
        QVERIFY2(readFile(path).contains(codeBytes), qPrintable(shown));
    }

    // A pool dragged to a watchlist pool carries the codes of its branch.
    void aDraggedPoolCarriesEveryStoredStock_data()
    {
        QTest::addColumn<QString>("lockAt");
        QTest::addColumn<QByteArray>("payload"); // the tactics-pool payload; empty: none
        const QByteArray all = R"({"codes":["600000","000001","300750"],"name":"根"})";
        QTest::newRow("the store locked at the start, answering when dragged") << "start" << all;
        QTest::newRow("the store still locked") << "still" << QByteArray();
        QTest::newRow("control: the store free") << "" << all;
    }
    void aDraggedPoolCarriesEveryStoredStock()
    {
        QFETCH(QString, lockAt);
        QFETCH(QByteArray, payload);
        start(lockAt);
        host->widget()->show();
        QVERIFY(QTest::qWaitForWindowExposed(host->widget()));
        QWidget *vp = host->tree->viewport();
        const QPoint at = host->tree->visualItemRect(find(host->tree, QStringLiteral("根"))).center();
        QTest::mousePress(vp, Qt::LeftButton, {}, at);
        const QPoint to = at + QPoint(QApplication::startDragDistance() + 2, 0);
        QMouseEvent move(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(vp, &move);
        QTest::mouseRelease(vp, Qt::LeftButton, {}, to);
        QCOMPARE(host->tree->drags.size(), 1);
        QCOMPARE(host->tree->drags[0].data.value(QStringLiteral("application/x-kelvane-tactics-pool")), payload);
    }

    // Each question to a locked store waits out its busy time on the GUI
    // thread: the start asks once, not once per pool.
    void aLockedStoreIsAskedOnceAtTheStart()
    {
        refusals = 0;
        const QtMessageHandler previous = qInstallMessageHandler(countRefusals);
        start(QStringLiteral("still"));
        qInstallMessageHandler(previous);
        QCOMPARE(refusals, 1);
        QCOMPARE(Favorites::unreadPoolsIn(host->tree->invisibleRootItem()), 3);
    }

    // The tree shows them again on its own once the store answers.
    void itsStocksAreShownOnceTheStoreAnswers_data()
    {
        QTest::addColumn<QString>("lockAt");
        QTest::newRow("the store locked at the start") << "start";
        QTest::newRow("control: the store free") << "";
    }
    void itsStocksAreShownOnceTheStoreAnswers()
    {
        QFETCH(QString, lockAt);
        start(lockAt);
        auto *pool = find(host->tree, QStringLiteral("池"));
        QTRY_COMPARE_WITH_TIMEOUT(childTexts(pool),
                                  QStringList({"2024-05-06 浦发银行", "2024-05-07 平安银行", "子"}), 10000);
        QCOMPARE(childTexts(find(host->tree, QStringLiteral("子"))), QStringList({"2024-05-06 宁德时代"}));
        // In step again: the server's copy is what the store holds.
        api->setRoute(QStringLiteral("api/shares/s-1"), 200, "{}");
        auto *root = find(host->tree, QStringLiteral("根"));
        host->tree->setCurrentItem(root);
        ScriptedPrompts prompts;
        host->tree->syncSharedPool();
        QVERIFY(!root->data(0, ShareDirtyRole).toBool());
    }

private:
    static inline int refusals = 0;
    static void countRefusals(QtMsgType, const QMessageLogContext &, const QString &text)
    {
        if (text.contains(QStringLiteral("tactic pool stocks not read")))
            ++refusals;
    }

    // The tree started on the stores, with another program holding the
    // store locked while it loads ("start") or until the test ends ("still").
    void start(const QString &lockAt)
    {
        if (!lockAt.isEmpty()) {
            QVERIFY(openStore());
            lock = std::make_unique<DatabaseLock>(favDb.databaseName(), favDb);
            QVERIFY(lock->locked);
        }
        host = std::make_unique<FavHost>();
        if (lockAt == QLatin1String("start"))
            lock.reset();
    }

    std::unique_ptr<FakeWebApi> api;
    std::unique_ptr<DatabaseLock> lock;
    std::unique_ptr<FavHost> host;
};

KELVANE_TEST(PoolsUnreadAtStartTest)
#include "tst_poolsunreadatstart.moc"
