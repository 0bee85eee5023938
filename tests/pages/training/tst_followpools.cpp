#include "testmain.h"

#include "desktopservices.h"
#include "diskfull.h"
#include "fakewebapi.h"
#include "followpools.h"
#include "followroles.h"
#include "followtreewidget.h"
#include "globals.h"
#include "histroypage.h"
#include "roomfixture.h"
#include "netcomm.h"
#include "scriptedprompts.h"
#include "serverendpoints.h"
#include "webapiclient.h"
#include "webapistate.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMenu>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QPushButton>
#include <QButtonGroup>
#include <QTest>

#include <memory>

namespace {

struct Outcome
{
    bool done = false;
    bool ok = false;
    QJsonObject json;
    int status = -1;
    QString error;
};

// Login values and addresses back to their start after each test.
struct LoginScope
{
    LoginScope(const QString &base, const QString &token)
    {
        webApiBaseUrl = base;
        loginToken = token;
        loginUserName = QStringLiteral("alice");
        loginRole = 0;
    }
    ~LoginScope()
    {
        webApiBaseUrl.clear();
        loginToken.clear();
        loginUserName.clear();
        loginRole = 0;
        serverEndpoints = ServerEndpoints();
    }
};

QByteArray json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QJsonObject share(const QString &id, const QString &owner = QStringLiteral("bob"),
                  const QString &title = QStringLiteral("龙头战法"))
{
    return {{"share_id", id}, {"owner_username", owner}, {"title", title}, {"summary", QStringLiteral("摘要")}};
}

// A pool tree: a folder with one stock, a stock without a name, an empty
// folder and a node of an unknown type.
QJsonObject samplePool()
{
    const QJsonObject stock{{"node_type", "stock"}, {"code", "600000"}, {"name", QStringLiteral("浦发银行")},
                            {"date", "2024-05-06"}, {"note", "n1"}, {"trades", "b|2024-05-06 09:31|7.1|100"}};
    const QJsonObject folder{{"node_type", "folder"}, {"name", QStringLiteral("首板")}, {"children", QJsonArray{stock}}};
    const QJsonObject bare{{"node_type", "stock"}, {"code", "000001"}, {"date", "2024-05-07"}};
    const QJsonObject empty{{"node_type", "folder"}, {"name", QStringLiteral("空")}};
    const QJsonObject other{{"node_type", "link"}, {"name", "x"}};
    return {{"schema_version", 1},
            {"root", QJsonObject{{"node_type", "folder"}, {"children", QJsonArray{folder, bare, empty, other}}}}};
}

QStringList childTexts(const QTreeWidgetItem *item)
{
    QStringList texts;
    for (int i = 0; i < item->childCount(); ++i)
        texts << item->child(i)->text(0);
    return texts;
}

} // namespace

// The room's JSON client against a real HTTP server on 127.0.0.1.
class WebApiClientTest : public QObject
{
    Q_OBJECT

    FakeWebApi api;
    QNetworkAccessManager manager;

    Outcome run(WebApiClient &client, const QString &path, const QByteArray &method = "GET")
    {
        Outcome outcome;
        client.sendApiRequest(WebApiClient::apiUrl(path), method, QJsonObject(),
                              [&outcome](bool ok, const QJsonObject &json, int status, const QString &error) {
                                  outcome = {true, ok, json, status, error};
                              });
        [&] { QTRY_VERIFY_WITH_TIMEOUT(outcome.done, 5000); }();
        return outcome;
    }

private slots:
    void initTestCase() { QVERIFY(api.listen()); }
    void init()
    {
        api.clearRoutes();
        api.clearRequests();
    }

    // The base gets its "/", the token its "Bearer " only when there is one.
    void headersAndBase()
    {
        QString base = api.baseUrl();
        base.chop(1);
        LoginScope login(base, QString());
        WebApiClient client(&manager, nullptr);
        api.setRoute(QStringLiteral("/api/my/follows"), 200, "{\"items\":[]}");
        QVERIFY(run(client, QStringLiteral("api/my/follows")).ok);
        QCOMPARE(api.lastRequest().target, QByteArray("/api/my/follows"));
        QVERIFY(api.lastRequest().header("Authorization").isEmpty());
        QCOMPARE(api.lastRequest().header("Content-Type"), QByteArray("application/json"));

        loginToken = QStringLiteral("tök");
        QVERIFY(run(client, QStringLiteral("api/my/follows")).ok);
        QCOMPARE(api.lastRequest().header("Authorization"), QByteArray("Bearer ") + QStringLiteral("tök").toUtf8());
    }

    void outcomes_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("error"); // "*": any non-empty text
        QTest::newRow("204 with an empty body is a success") << 204 << QByteArray() << 0 << true << QByteArray("{}")
                                                            << QString();
        QTest::newRow("200 that is not an object is no answer")
            << 200 << QByteArray("[1,2]") << 0 << false << QByteArray("{}") << QStringLiteral("服务器返回的数据无法识别");
        QTest::newRow("200 with a portal's page is no answer")
            << 200 << QByteArray("<html><body>登录 Wi-Fi</body></html>") << 0 << false << QByteArray("{}")
            << QStringLiteral("服务器返回的数据无法识别");
        QTest::newRow("200 with cut-off JSON is no answer")
            << 200 << QByteArray("{\"items\":[{\"share_id\":\"A\"") << 0 << false << QByteArray("{}")
            << QStringLiteral("服务器返回的数据无法识别");
        QTest::newRow("404 keeps its status and body") << 404 << QByteArray("{\"error\":\"gone\"}") << 0 << false
                                                      << QByteArray("{\"error\":\"gone\"}") << QStringLiteral("*");
        QTest::newRow("late answer is a time-out") << 200 << QByteArray("{}") << 2000 << false << QByteArray("{}")
                                                  << QStringLiteral("timeout");
    }
    void outcomes()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, delayMs);
        QFETCH(bool, ok);
        QFETCH(QByteArray, json);
        QFETCH(QString, error);
        LoginScope login(api.baseUrl(), QStringLiteral("t"));
        WebApiClient client(&manager, nullptr);
        client.setTimeout(150);
        api.setRoute(QStringLiteral("/api/x"), status, body, delayMs);
        const Outcome outcome = run(client, QStringLiteral("api/x"), "DELETE");
        QCOMPARE(api.lastRequest().method, QByteArray("DELETE"));
        QCOMPARE(outcome.ok, ok);
        QCOMPARE(QJsonDocument(outcome.json).toJson(QJsonDocument::Compact), json);
        if (error == QLatin1String("*"))
            QVERIFY(!outcome.error.isEmpty());
        else
            QCOMPARE(outcome.error, error);
        if (delayMs == 0)
            QCOMPARE(outcome.status, status);
        else
            QCOMPARE(outcome.status, 0); // no header had arrived
    }

    void tokenOnlyToSafeAddresses_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("https") << "https://api.example.net/" << true;
        QTest::newRow("http loopback") << "http://127.0.0.1:81/" << true;
        QTest::newRow("http localhost") << "http://LocalHost/" << true;
        QTest::newRow("http LAN host") << "http://192.168.1.200/" << false;
        QTest::newRow("name that starts like loopback") << "http://127.0.0.1.example.net/" << false;
        QTest::newRow("other scheme") << "ftp://127.0.0.1/" << false;
    }
    void tokenOnlyToSafeAddresses()
    {
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        QCOMPARE(WebApiClient::mayCarryToken(QUrl(url)), allowed);
    }

    // With a token, an http base on the LAN is refused before anything goes out.
    void lanBaseSendsNoToken()
    {
        LoginScope login(QStringLiteral("http://192.0.2.1:9/"), QStringLiteral("secret"));
        WebApiClient client(&manager, nullptr);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("refused"));
        const Outcome outcome = run(client, QStringLiteral("api/my/follows"));
        QVERIFY(!outcome.ok);
        QCOMPARE(outcome.status, 0);
        QVERIFY(!outcome.error.isEmpty());
    }

    void strategySquareAddress_data()
    {
        QTest::addColumn<QString>("site");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("expected"); // empty: nothing opened
        QTest::newRow("no token: the API root") << "https://www.example.net" << QString()
                                                << "https://www.example.net/api/";
        QTest::newRow("token login, token fully escaped")
            << "https://www.example.net" << "a&b=c/d"
            << "https://www.example.net/api/token-login?token=a%26b%3Dc%2Fd&next=%2Fsquare";
        QTest::newRow("http site: refused") << "http://127.0.0.1:8080" << "t" << QString();
    }
    void strategySquareAddress()
    {
        QFETCH(QString, site);
        QFETCH(QString, token);
        QFETCH(QString, expected);
        LoginScope login(api.baseUrl(), token);
        serverEndpoints.siteBase = site;
        if (expected.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not https"));
        const QUrl url = WebApiClient::strategySquareUrl();
        QCOMPARE(url.toString(QUrl::FullyEncoded), expected);
    }
};

// The followed-pool tree over its cache and the fake web API.
class FollowPoolsTest : public QObject
{
    Q_OBJECT

    FakeWebApi api;

    // Counts the requests to each path that are out at once.
    class CountingManager : public QNetworkAccessManager
    {
    public:
        QHash<QString, int> open;
        QHash<QString, int> most;
        int total() const
        {
            int n = 0;
            for (int k : open)
                n += k;
            return n;
        }

    protected:
        QNetworkReply *createRequest(Operation op, const QNetworkRequest &request, QIODevice *data) override
        {
            QNetworkReply *reply = QNetworkAccessManager::createRequest(op, request, data);
            const QString path = request.url().path();
            most[path] = std::max(most.value(path), ++open[path]);
            connect(reply, &QNetworkReply::finished, this, [this, path] { --open[path]; });
            return reply;
        }
    };

    struct Tab
    {
        FollowTreeWidget tree;
        QPushButton button{QStringLiteral("同步关注")};
        CountingManager manager;
        std::unique_ptr<FollowPools> pools;
        QStringList pressed; // texts the page's handler saw

        explicit Tab(const QString &cachePath)
        {
            tree.setIconSize(QSize(14, 14));
            pools = std::make_unique<FollowPools>(&tree, &button, new WebApiClient(&manager, nullptr), cachePath,
                                                  nullptr);
            pools->itemPressedHandler = [this](QTreeWidgetItem *item) { pressed << item->text(0); };
        }
        ~Tab() { pools.reset(); }
        QTreeWidgetItem *top(int i) const { return tree.topLevelItem(i); }
        void press(QTreeWidgetItem *item) { emit tree.itemPressed(item, 0); }
        void act(const QString &text)
        {
            for (QAction *action : pools->menu()->actions()) {
                if (action->text() == text)
                    pools->onFollowContextAction(action);
            }
        }
    };

    QString cachePath() const { return dataFilePath(QStringLiteral("follow_cache.json")); }

    void writeCache(const QJsonObject &root) const
    {
        QDir().mkpath(QFileInfo(cachePath()).path());
        QFile file(cachePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(json(root));
    }

    QJsonObject readCache() const
    {
        QFile file(cachePath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }

private slots:
    void initTestCase() { QVERIFY(api.listen()); }
    void init()
    {
        api.clearRoutes();
        api.clearRequests();
        QFile::remove(cachePath());
        QFile::remove(cachePath() + QStringLiteral(".corrupt"));
    }

    // Items and pools from the file, no request; the pool's nodes with
    // their roles and texts; an uncached share loads on expansion.
    void cacheBuildsTheTreeWithoutRequests()
    {
        LoginScope login(api.baseUrl(), QStringLiteral("t"));
        writeCache({{"items", QJsonArray{share("A"), share("B", QString(), QStringLiteral("无主"))}},
                    {"pools", QJsonObject{{"A", samplePool()}}}});
        Tab tab(cachePath());
        QCOMPARE(tab.tree.topLevelItemCount(), 2);
        QTreeWidgetItem *a = tab.top(0);
        QCOMPARE(a->text(0), QStringLiteral("bob 龙头战法"));
        QVERIFY(a->data(0, FollowRole::Loaded).toBool());
        QCOMPARE(a->data(0, FollowRole::Owner).toString(), QStringLiteral("bob"));
        QCOMPARE(a->data(0, FollowRole::Note).toString(), QStringLiteral("摘要"));
        QCOMPARE(childTexts(a), (QStringList{QStringLiteral("首板"), QStringLiteral("2024-05-07 000001"),
                                             QStringLiteral("空")}));
        QTreeWidgetItem *stock = a->child(0)->child(0);
        QCOMPARE(stock->text(0), QStringLiteral("2024-05-06 浦发银行"));
        QVERIFY(stock->data(0, FollowRole::IsStock).toBool());
        QCOMPARE(stock->data(0, FollowRole::Code).toString(), QStringLiteral("600000"));
        QCOMPARE(stock->data(0, FollowRole::Trades).toString(), QStringLiteral("b|2024-05-06 09:31|7.1|100"));
        QVERIFY(!a->child(1)->data(0, FollowRole::Name).isValid()); // no name stored, none set
        QVERIFY(!a->child(2)->icon(0).isNull());                    // an empty folder keeps its icon
        QVERIFY(!tab.top(1)->data(0, FollowRole::Owner).isValid());
        QCOMPARE(childTexts(tab.top(1)), QStringList{QStringLiteral("展开加载...")});

        tab.press(a);
        tab.press(stock);
        QCOMPARE(tab.pressed, (QStringList{a->text(0), stock->text(0)}));
        QTest::qWait(50);
        QVERIFY(api.requests().isEmpty());

        api.setRoute(QStringLiteral("/api/shares/B/pool"), 200, json({{"pool_json", samplePool()}}));
        tab.top(1)->setExpanded(true);
        QTRY_VERIFY(tab.top(1)->data(0, FollowRole::Loaded).toBool());
        QCOMPARE(api.requests().size(), 1);
        QCOMPARE(childTexts(tab.top(1)).size(), 3);
        QCOMPARE(readCache().value("pools").toObject().value("B").toObject(), samplePool());
    }

    void cacheWithoutPoolsTakesPoolJson()
    {
        LoginScope login(api.baseUrl(), QStringLiteral("t"));
        QJsonObject a = share("A");
        a.insert("pool_json", samplePool());
        writeCache({{"items", QJsonArray{a, share("B")}}});
        Tab tab(cachePath());
        QVERIFY(tab.top(0)->data(0, FollowRole::Loaded).toBool());
        QCOMPARE(tab.top(0)->childCount(), 3);
        QVERIFY(!tab.top(1)->data(0, FollowRole::Loaded).toBool());
        QCOMPARE(tab.pools->cache().pools.keys(), QStringList{"A"});
    }

    // A file that is not JSON is kept aside, the tab starts empty and the
    // next write makes a new file.
    void corruptCacheIsKeptAside()
    {
        LoginScope login(api.baseUrl(), QStringLiteral("t"));
        QDir().mkpath(QFileInfo(cachePath()).path());
        {
            QFile file(cachePath());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("{\"items\":[");
        }
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("kept as"));
        Tab tab(cachePath());
        QCOMPARE(tab.tree.topLevelItemCount(), 0);
        QFile aside(cachePath() + QStringLiteral(".corrupt"));
        QVERIFY(aside.open(QIODevice::ReadOnly));
        QCOMPARE(aside.readAll(), QByteArray("{\"items\":["));
        api.setRoute(QStringLiteral("/api/my/follows"), 200, json({{"items", QJsonArray{share("A")}}}));
        tab.pools->syncFollows();
        QTRY_COMPARE(readCache().value("items").toArray().size(), 1);
    }

    // The new list replaces the items; cached pools stay and show loaded;
    // entries without a usable id are skipped; failures keep the old tree.
    void syncKeepsCachedPools()
    {
        LoginScope login(api.baseUrl(), QStringLiteral("t"));
        ScriptedPrompts prompts;
        writeCache({{"items", QJsonArray{share("A")}}, {"pools", QJsonObject{{"A", samplePool()}}}});
        Tab tab(cachePath());
        const QJsonArray listed{QJsonObject{{"share_id", 12}, {"title", 5}},
                                share("A", QStringLiteral("bob"), QStringLiteral("新标题")),
                                QJsonObject{{"share_id", ""}, {"title", "x"}},
                                QJsonObject{{"share_id", ".."}},
                                7};
        api.setRoute(QStringLiteral("/api/my/follows"), 200, json({{"items", listed}}), 100);
        tab.button.click();
        QVERIFY(!tab.button.isEnabled());
        QCOMPARE(tab.button.text(), QStringLiteral("同步中..."));
        QTRY_VERIFY(tab.button.isEnabled());
        QCOMPARE(tab.button.text(), QStringLiteral("同步关注"));
        QCOMPARE(tab.tree.topLevelItemCount(), 2);
        QCOMPARE(tab.top(0)->text(0), QStringLiteral(" ")); // missing owner, a number as title
        QCOMPARE(tab.top(0)->data(0, FollowRole::ShareId).toString(), QStringLiteral("12"));
        QCOMPARE(childTexts(tab.top(0)), QStringList{QStringLiteral("展开加载...")});
        QCOMPARE(tab.top(1)->text(0), QStringLiteral("bob 新标题"));
        QVERIFY(tab.top(1)->data(0, FollowRole::Loaded).toBool());
        const QJsonObject file = readCache();
        QCOMPARE(file.value("items").toArray().at(0).toObject(),
                 (QJsonObject{{"share_id", "12"}, {"owner_username", ""}, {"title", ""}, {"summary", ""}}));
        QCOMPARE(file.value("pools").toObject().keys(), QStringList{"A"});

        api.setRoute(QStringLiteral("/api/my/follows"), 500, "{}");
        tab.button.click();
        QTRY_COMPARE(prompts.calls(ScriptedPrompts::MessageCall).size(), 1);
        QVERIFY(prompts.calls().first().text.startsWith(QStringLiteral("同步失败：")));
        QCOMPARE(tab.tree.topLevelItemCount(), 2);
        QCOMPARE(readCache(), file);
    }

    // A success status with a body that is not the list: the tree and the
    // cache file stay as they were and the user hears why.
    void unreadableSyncKeepsTreeAndCache_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("portal page") << QByteArray("<!DOCTYPE html><html><title>Portal</title></html>");
        QTest::newRow("cut-off JSON") << QByteArray("{\"items\":[{\"share_id\":\"B\",\"ti");
        QTest::newRow("object without items") << QByteArray("{\"message\":\"ok\"}");
        QTest::newRow("empty body") << QByteArray();
    }
    void unreadableSyncKeepsTreeAndCache()
    {
        QFETCH(QByteArray, body);
        LoginScope login(api.baseUrl(), QStringLiteral("t"));
        ScriptedPrompts prompts;
        writeCache({{"items", QJsonArray{share("A")}}, {"pools", QJsonObject{{"A", samplePool()}}}});
        const QByteArray before = TestSupport::fileBytes(cachePath());
        Tab tab(cachePath());
        QCOMPARE(tab.tree.topLevelItemCount(), 1);
        api.setRoute(QStringLiteral("/api/my/follows"), 200, body);
        tab.button.click();
        QTRY_COMPARE(prompts.calls(ScriptedPrompts::MessageCall).size(), 1);
        QCOMPARE(prompts.calls().first().text, QStringLiteral("同步失败：服务器返回的数据无法识别"));
        QVERIFY(tab.button.isEnabled());
        QCOMPARE(tab.tree.topLevelItemCount(), 1);
        QVERIFY(tab.top(0)->data(0, FollowRole::Loaded).toBool());
        QCOMPARE(TestSupport::fileBytes(cachePath()), before);
    }

    void fullDiskKeepsTheCache_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("size limit") << int(TestSupport::DiskFull::SizeLimit);
        QTest::newRow("full tmpfs") << int(TestSupport::DiskFull::Tmpfs);
    }
    void fullDiskKeepsTheCache()
    {
        QFETCH(int, how);
        const QString path = TestSupport::programDir() + QStringLiteral("/cache/follow_cache.json");
        FollowCacheState state;
        state.path = path;
        state.items = QJsonArray{share("A"), share("B")};
        const auto r = TestSupport::writerKeepsOldFile(TestSupport::DiskFull(how), path, R"({"items":[],"pools":{}})",
                                                       [&] { return writeFollowCache(state); });
        if (r.skipped)
            QSKIP("no small tmpfs on this machine");
        QVERIFY2(r.fault.isEmpty(), qPrintable(r.fault));
    }

    // 同步此策略池 asks again even when loaded (the cached pool stays in view
    // until a new one arrives); a failed load offers a retry that the next
    // press takes.
    void syncOnePoolForcesARequest()
    {
        LoginScope login(api.baseUrl(), QStringLiteral("t"));
        writeCache({{"items", QJsonArray{share("A")}}, {"pools", QJsonObject{{"A", samplePool()}}}});
        Tab tab(cachePath());
        tab.tree.setCurrentItem(tab.top(0));
        const QStringList cached = childTexts(tab.top(0));
        api.setRoute(QStringLiteral("/api/shares/A/pool"), 500, "{}");
        tab.act(QStringLiteral("同步此策略池"));
        QVERIFY(tab.top(0)->data(0, FollowRole::Loading).toBool());
        QCOMPARE(childTexts(tab.top(0)), QStringList{QStringLiteral("加载中...")} + cached);
        QCOMPARE(readCache().value("pools").toObject().keys(), QStringList{"A"});
        tab.act(QStringLiteral("同步此策略池")); // still loading: nothing more
        QTRY_COMPARE(childTexts(tab.top(0)), QStringList{QStringLiteral("同步失败，显示离线缓存")} + cached);
        QCOMPARE(api.requests().size(), 1);

        api.setRoute(QStringLiteral("/api/shares/A/pool"), 200, json({{"pool_json", QJsonObject()}}));
        tab.press(tab.top(0));
        QTRY_COMPARE(api.requests().size(), 2);
        QTRY_VERIFY(!tab.top(0)->data(0, FollowRole::Loading).toBool());
        // An empty pool is no pool: the cached one stays.
        QCOMPARE(childTexts(tab.top(0)), QStringList{QStringLiteral("同步失败，显示离线缓存")} + cached);
    }

    // 同步关注 rebuilds the tree while a 同步此策略池 request is out: the
    // rebuilt item is loading, takes no second request, and the failed reply
    // leaves it a pool that the next press loads again.
    void rebuildWhileAPoolRequestIsOut()
    {
        LoginScope login(api.baseUrl(), QStringLiteral("t"));
        writeCache({{"items", QJsonArray{share("A")}}, {"pools", QJsonObject{{"A", samplePool()}}}});
        Tab tab(cachePath());
        tab.tree.setCurrentItem(tab.top(0));
        const QStringList cached = childTexts(tab.top(0));
        const QString pool = QStringLiteral("/api/shares/A/pool");
        api.setRoute(pool, 500, "{}", 1500);
        api.setRoute(QStringLiteral("/api/my/follows"), 200, json({{"items", QJsonArray{share("A")}}}));
        tab.act(QStringLiteral("同步此策略池"));
        tab.button.click();
        QTRY_VERIFY(tab.button.isEnabled()); // the list came back: a new tree
        QTreeWidgetItem *a = tab.top(0);
        QVERIFY(a->data(0, FollowRole::Loading).toBool());
        QVERIFY(!a->data(0, FollowRole::Loaded).toBool());
        QCOMPARE(childTexts(a), QStringList{QStringLiteral("加载中...")} + cached);

        // Nothing asks again while the first request is out.
        tab.press(a);
        a->setExpanded(false);
        a->setExpanded(true);
        tab.tree.setCurrentItem(a);
        tab.act(QStringLiteral("同步此策略池"));
        QVERIFY(tab.pools->invariantFault().isEmpty());

        QTRY_VERIFY(!a->data(0, FollowRole::Loading).toBool());
        QCOMPARE(api.requestsTo(pool).size(), 1);
        QCOMPARE(tab.manager.most.value(pool), 1);
        QCOMPARE(childTexts(a), QStringList{QStringLiteral("同步失败，显示离线缓存")} + cached);
        QCOMPARE(a->child(0)->toolTip(0).section('\n', 1), QStringLiteral("点击策略池可重试"));
        QVERIFY(!a->data(0, FollowRole::Loaded).toBool());
        QVERIFY(tab.pools->invariantFault().isEmpty());

        // The press the tip offers loads the pool.
        api.setRoute(pool, 200, json({{"pool_json", samplePool()}}));
        tab.press(a);
        QTRY_VERIFY(a->data(0, FollowRole::Loaded).toBool());
        QCOMPARE(api.requestsTo(pool).size(), 2);
        QCOMPARE(childTexts(a), cached);
    }

    // Presses, expansions, 同步此策略池 and 同步关注 in a seeded random order,
    // answered late or at once, well or not: after every event the tree
    // keeps the invariants of FollowPools and no pool is asked for twice at
    // once.
    void randomEventsKeepTheInvariants_data()
    {
        QTest::addColumn<quint32>("seed");
        for (quint32 seed : {1u, 7u, 42u, 1234u, 99991u})
            QTest::addRow("seed %u", seed) << seed;
    }
    void randomEventsKeepTheInvariants()
    {
        QFETCH(quint32, seed);
        LoginScope login(api.baseUrl(), QStringLiteral("t"));
        ScriptedPrompts prompts;
        const QStringList ids{"A", "B", "C"};
        writeCache({{"items", QJsonArray{share("A"), share("B"), share("C")}},
                    {"pools", QJsonObject{{"A", samplePool()}}}});
        QRandomGenerator rng(seed);
        for (const QString &id : ids) {
            api.setRoute(QStringLiteral("/api/shares/%1/pool").arg(id), 200, json({{"pool_json", samplePool()}}),
                         int(rng.bounded(60)));
        }
        Tab tab(cachePath());
        QStringList events;
        const auto check = [&] {
            QString fault = tab.pools->invariantFault();
            for (auto it = tab.manager.most.constBegin(); fault.isEmpty() && it != tab.manager.most.constEnd(); ++it) {
                if (it.value() > 1)
                    fault = QStringLiteral("%1 asked %2 times at once").arg(it.key()).arg(it.value());
            }
            return fault.isEmpty() ? QString()
                                   : QStringLiteral("seed %1: %2\nafter:\n%3").arg(seed).arg(fault, events.join('\n'));
        };
        for (int step = 0; step < 120; ++step) {
            const QString id = ids.at(int(rng.bounded(3)));
            QTreeWidgetItem *item = tab.pools->shareItem(id);
            switch (rng.bounded(7)) {
            case 0:
                events << QStringLiteral("press %1").arg(id);
                if (item)
                    tab.press(item);
                break;
            case 1:
                events << QStringLiteral("expand/collapse %1").arg(id);
                if (item)
                    item->setExpanded(!item->isExpanded());
                break;
            case 2:
                events << QStringLiteral("同步此策略池 %1").arg(id);
                if (item) {
                    tab.tree.setCurrentItem(item);
                    tab.act(QStringLiteral("同步此策略池"));
                }
                break;
            case 3: {
                QJsonArray listed;
                for (const QString &other : ids) {
                    if (rng.bounded(4) != 0)
                        listed.append(share(other));
                }
                events << QStringLiteral("同步关注 (%1 listed)").arg(listed.size());
                api.setRoute(QStringLiteral("/api/my/follows"), 200, json({{"items", listed}}),
                             int(rng.bounded(40)));
                tab.button.click();
                break;
            }
            case 4: {
                const int delay = int(rng.bounded(60));
                const int kind = int(rng.bounded(5));
                const QString path = QStringLiteral("/api/shares/%1/pool").arg(id);
                events << QStringLiteral("answer %1 with kind %2 after %3 ms").arg(id).arg(kind).arg(delay);
                if (kind == 0 || kind == 1)
                    api.setRoute(path, 200, json({{"pool_json", samplePool()}}), delay);
                else if (kind == 2)
                    api.setRoute(path, 500, "{}", delay);
                else if (kind == 3)
                    api.setRoute(path, 200, json({{"pool_json", QJsonObject()}}), delay);
                else
                    api.setRoute(path, 410, "{}", delay);
                break;
            }
            default: {
                // Time passes until a reply that is out comes in.
                const int out = tab.manager.total();
                events << QStringLiteral("a reply comes in (%1 out)").arg(out);
                if (out > 0)
                    QTRY_VERIFY(tab.manager.total() < out);
                QCoreApplication::processEvents();
                break;
            }
            }
            const QString fault = check();
            QVERIFY2(fault.isEmpty(), qPrintable(fault));
        }
        events << QStringLiteral("every reply in");
        QTRY_COMPARE(tab.manager.total(), 0);
        QTRY_VERIFY(tab.button.isEnabled());
        const QString fault = check();
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        for (int i = 0; i < tab.tree.topLevelItemCount(); ++i)
            QVERIFY(!tab.top(i)->data(0, FollowRole::Loading).toBool());
    }

    // A sync of one pool that fails keeps its cached stocks in the tree,
    // under a line that says so (the reason on the line's tip); the cache
    // keeps its bytes and a press asks again. A share without a cached pool
    // offers the retry in place of the pool.
    void failedPoolSyncKeepsTheCachedStocks_data()
    {
        QTest::addColumn<bool>("cachedPool");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("why"); // empty: any reason
        const QByteArray html("text/html; charset=utf-8");
        const QByteArray portal("<html><head><title>Wi-Fi</title></head><body><form>login</form></body></html>");
        const QByteArray js("application/json");
        const QString unreadable = QStringLiteral("服务器返回的数据无法识别");
        QTest::newRow("portal page") << true << 200 << html << portal << unreadable;
        QTest::newRow("server error") << true << 500 << js << QByteArray("{}") << QString();
        QTest::newRow("empty pool") << true << 200 << js << json({{"pool_json", QJsonObject()}}) << unreadable;
        QTest::newRow("portal page, nothing cached") << false << 200 << html << portal << unreadable;
    }
    void failedPoolSyncKeepsTheCachedStocks()
    {
        QFETCH(bool, cachedPool);
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QString, why);
        LoginScope login(api.baseUrl(), QStringLiteral("t"));
        ScriptedPrompts prompts;
        writeCache({{"items", QJsonArray{share("A")}},
                    {"pools", cachedPool ? QJsonObject{{"A", samplePool()}} : QJsonObject()}});
        const QByteArray before = TestSupport::fileBytes(cachePath());
        Tab tab(cachePath());
        QTreeWidgetItem *a = tab.top(0);
        tab.tree.setCurrentItem(a);
        const QStringList cached = cachedPool ? childTexts(a) : QStringList();
        FakeWebApi::Route answer;
        answer.status = status;
        answer.contentType = contentType;
        answer.body = body;
        answer.delayMs = 50;
        api.setRoute(QStringLiteral("/api/shares/A/pool"), answer);
        tab.act(QStringLiteral("同步此策略池"));
        QCOMPARE(childTexts(a), QStringList{QStringLiteral("加载中...")} + cached);
        QTRY_VERIFY(!a->data(0, FollowRole::Loading).toBool());

        QVERIFY(!a->data(0, FollowRole::Loaded).toBool());
        QVERIFY(a->isExpanded());
        QVERIFY(prompts.calls().isEmpty());
        QCOMPARE(TestSupport::fileBytes(cachePath()), before);
        if (!cachedPool) {
            QCOMPARE(childTexts(a), QStringList{QStringLiteral("加载失败，点击重试")});
            return;
        }
        QCOMPARE(childTexts(a), QStringList{QStringLiteral("同步失败，显示离线缓存")} + cached);
        const QString tip = a->child(0)->toolTip(0);
        QVERIFY2(tip.startsWith(QStringLiteral("同步失败：") + why) && tip.size() > 5 + why.size(), qPrintable(tip));
        // The cached stocks are the pool's nodes, with their roles.
        QTreeWidgetItem *stock = a->child(1)->child(0);
        QCOMPARE(stock->data(0, FollowRole::Code).toString(), QStringLiteral("600000"));
        QVERIFY(stock->data(0, FollowRole::IsStock).toBool());

        // What the user sees: the line in its red above the stocks.
        tab.tree.resize(280, 220);
        tab.tree.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tab.tree));
        const QImage shot = tab.tree.grab().toImage();
        const QString shots = qEnvironmentVariable("KELVANE_SHOTS");
        if (!shots.isEmpty())
            shot.save(QDir(shots).filePath(QStringLiteral("follow-sync-failed-%1.png").arg(QTest::currentDataTag())));
        const QRect line =
            tab.tree.visualItemRect(a->child(0)).translated(tab.tree.viewport()->pos()).intersected(shot.rect());
        QVERIFY(!line.isEmpty());
        int red = 0;
        for (int y = line.top(); y <= line.bottom(); ++y) {
            for (int x = line.left(); x <= line.right(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                red += c.red() > 180 && c.green() < 120 && c.blue() < 120;
            }
        }
        QVERIFY2(red > 10, "the line is not drawn in red");
        // The cached stocks show below it.
        QVERIFY(tab.tree.visualItemRect(a->child(1)).top() > tab.tree.visualItemRect(a->child(0)).top());
        QVERIFY(!tab.tree.visualItemRect(a->child(1)).intersected(tab.tree.viewport()->rect()).isEmpty());

        // A press asks again; a pool replaces the line.
        api.setRoute(QStringLiteral("/api/shares/A/pool"), 200, json({{"pool_json", samplePool()}}));
        tab.press(a);
        QCOMPARE(childTexts(a), QStringList{QStringLiteral("加载中...")} + cached);
        QTRY_VERIFY(a->data(0, FollowRole::Loaded).toBool());
        QCOMPARE(childTexts(a), cached);
        QCOMPARE(api.requests().size(), 2);
    }

    // 同步此策略池, 取消关注 and 取消分享 answered under status 200 by a
    // portal's login page or a cut-off reply: each fails, the share stays in
    // the tree and the cache keeps its bytes.
    void unreadableAnswersKeepTheFollows_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message"); // empty: the failed sync's line over the cached pool
        const QByteArray html("text/html; charset=utf-8");
        const QByteArray portal("<html><head><title>Wi-Fi</title></head><body><form>login</form></body></html>");
        const QByteArray cut("{\"pool_json\":{\"schema_version\":1,\"ro");
        const QByteArray js("application/json");
        for (const char *action : {"同步此策略池", "取消关注", "取消分享"}) {
            const QString name = QString::fromUtf8(action);
            const QString message = name == QStringLiteral("同步此策略池")
                                        ? QString()
                                        : name + QStringLiteral("失败：服务器返回的数据无法识别");
            QTest::addRow("%s, portal page", action) << name << html << portal << message;
            QTest::addRow("%s, cut JSON", action) << name << js << cut << message;
        }
    }
    void unreadableAnswersKeepTheFollows()
    {
        QFETCH(QString, action);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        LoginScope login(api.baseUrl(), QStringLiteral("t"));
        ScriptedPrompts prompts;
        writeCache({{"items", QJsonArray{share("A", QStringLiteral("alice"))}},
                    {"pools", QJsonObject{{"A", samplePool()}}}});
        const QByteArray before = TestSupport::fileBytes(cachePath());
        Tab tab(cachePath());
        tab.tree.setCurrentItem(tab.top(0));
        FakeWebApi::Route answer;
        answer.body = body;
        answer.contentType = contentType;
        for (const char *path : {"/api/shares/A/pool", "/api/follows/A", "/api/shares/A"})
            api.setRoute(QString::fromLatin1(path), answer);
        prompts.queueConfirm(true);
        tab.act(action);
        if (message.isEmpty()) {
            // The cached pool stays in view under the line that says so.
            QTRY_COMPARE(childTexts(tab.top(0)),
                         (QStringList{QStringLiteral("同步失败，显示离线缓存"), QStringLiteral("首板"),
                                      QStringLiteral("2024-05-07 000001"), QStringLiteral("空")}));
        } else {
            QTRY_COMPARE(prompts.calls(ScriptedPrompts::MessageCall).size(), 1);
            QCOMPARE(prompts.calls(ScriptedPrompts::MessageCall).first().text, message);
        }
        QCOMPARE(api.requests().size(), 1);
        QCOMPARE(tab.tree.topLevelItemCount(), 1);
        QCOMPARE(tab.top(0)->data(0, FollowRole::ShareId).toString(), QStringLiteral("A"));
        QCOMPARE(TestSupport::fileBytes(cachePath()), before);
    }

    void goneShareIsDropped_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("current");
        QTest::newRow("410, the current item: message") << 410 << true;
        QTest::newRow("404, another item current: silent") << 404 << false;
    }
    void goneShareIsDropped()
    {
        QFETCH(int, status);
        QFETCH(bool, current);
        LoginScope login(api.baseUrl(), QStringLiteral("t"));
        ScriptedPrompts prompts;
        writeCache({{"items", QJsonArray{share("A"), share("B"), 3}},
                    {"pools", QJsonObject{{"A", samplePool()}, {"B", samplePool()}}}});
        Tab tab(cachePath());
        tab.tree.setCurrentItem(current ? tab.top(0) : tab.top(1));
        api.setRoute(QStringLiteral("/api/shares/A/pool"), status, "{}");
        api.setRoute(QStringLiteral("/api/follows/A"), 204, QByteArray());
        tab.pools->loadFollowPool(tab.top(0), true);
        QTRY_COMPARE(tab.tree.topLevelItemCount(), 1);
        QCOMPARE(tab.top(0)->data(0, FollowRole::ShareId).toString(), QStringLiteral("B"));
        QVERIFY(api.waitForRequests(2));
        QCOMPARE(api.requests().at(1).method, QByteArray("DELETE"));
        QCOMPARE(api.requests().at(1).target, QByteArray("/api/follows/A"));
        const QJsonObject file = readCache();
        QCOMPARE(file.value("items").toArray(), QJsonArray{share("B")});
        QCOMPARE(file.value("pools").toObject().keys(), QStringList{"B"});
        QCOMPARE(prompts.calls().size(), current ? 1 : 0);
        if (current)
            QCOMPARE(prompts.calls().first().text, QStringLiteral("该分享已失效，已从关注列表移除。"));
    }

    void shareIdIsOnePathSegment()
    {
        LoginScope login(api.baseUrl(), QStringLiteral("t"));
        writeCache({{"items", QJsonArray{share("1/../x")}}});
        Tab tab(cachePath());
        tab.press(tab.top(0));
        QVERIFY(api.waitForRequests(1));
        QCOMPARE(api.lastRequest().target, QByteArray("/api/shares/1%2F..%2Fx/pool"));
    }

    void unshareShownByOwnerAndRole_data()
    {
        QTest::addColumn<QString>("owner");
        QTest::addColumn<int>("role");
        QTest::addColumn<bool>("onShare");
        QTest::addColumn<bool>("visible");
        QTest::newRow("own share") << "alice" << 0 << true << true;
        QTest::newRow("someone else's") << "bob" << 4 << true << false;
        QTest::newRow("someone else's, role 5") << "bob" << 5 << true << true;
        QTest::newRow("no owner, any role") << "" << 9 << true << false;
        QTest::newRow("a folder of one's own share") << "alice" << 9 << false << false;
    }
    void unshareShownByOwnerAndRole()
    {
        QFETCH(QString, owner);
        QFETCH(int, role);
        QFETCH(bool, onShare);
        QFETCH(bool, visible);
        LoginScope login(api.baseUrl(), QStringLiteral("t"));
        loginRole = role;
        writeCache({{"items", QJsonArray{share("A", owner)}}, {"pools", QJsonObject{{"A", samplePool()}}}});
        Tab tab(cachePath());
        tab.tree.setCurrentItem(onShare ? tab.top(0) : tab.top(0)->child(0));
        tab.pools->prepareFollowMenu();
        QCOMPARE(tab.pools->menu()->actions().at(2)->isVisible(), visible);
    }

    // Unfollow on yes; a withdrawn share that is already gone is dropped
    // as well; failures are reported and keep the share.
    void unfollowAndUnshare()
    {
        LoginScope login(api.baseUrl(), QStringLiteral("t"));
        ScriptedPrompts prompts;
        writeCache({{"items", QJsonArray{share("A"), share("B", QStringLiteral("alice")), share("C")}}});
        Tab tab(cachePath());

        tab.tree.setCurrentItem(tab.top(0));
        prompts.queueConfirm(false);
        tab.act(QStringLiteral("取消关注"));
        api.setRoute(QStringLiteral("/api/follows/A"), 500, "{}");
        prompts.queueConfirm(true);
        tab.act(QStringLiteral("取消关注"));
        QTRY_COMPARE(prompts.calls(ScriptedPrompts::MessageCall).size(), 1);
        QVERIFY(prompts.calls(ScriptedPrompts::MessageCall).first().text.startsWith(QStringLiteral("取消关注失败：")));
        QCOMPARE(api.requests().size(), 1);
        api.setRoute(QStringLiteral("/api/follows/A"), 204, QByteArray());
        prompts.queueConfirm(true);
        tab.act(QStringLiteral("取消关注"));
        QTRY_COMPARE(tab.tree.topLevelItemCount(), 2);

        tab.tree.setCurrentItem(tab.pools->shareItem(QStringLiteral("B")));
        api.setRoute(QStringLiteral("/api/shares/B"), 410, "{}");
        prompts.queueConfirm(true);
        tab.act(QStringLiteral("取消分享"));
        QTRY_COMPARE(tab.tree.topLevelItemCount(), 1);
        QVERIFY(api.waitForRequests(4));
        QCOMPARE(api.requests().at(3).target, QByteArray("/api/follows/B"));
        QCOMPARE(readCache().value("items").toArray(), QJsonArray{share("C")});
    }

    void notLoggedInSendsNothing()
    {
        LoginScope login(api.baseUrl(), QString());
        ScriptedPrompts prompts;
        writeCache({{"items", QJsonArray{share("A", QStringLiteral("alice"))}}});
        Tab tab(cachePath());
        tab.button.click();
        tab.tree.setCurrentItem(tab.top(0));
        for (const QString &action : {QStringLiteral("同步此策略池"), QStringLiteral("取消关注"), QStringLiteral("取消分享")})
            tab.act(action);
        QStringList texts;
        for (const auto &call : prompts.calls())
            texts << call.text;
        QCOMPARE(texts, (QStringList{QStringLiteral("请先登录后再同步！"), QStringLiteral("请先登录后再操作！"),
                                     QStringLiteral("请先登录后再操作！"), QStringLiteral("请先登录后再操作！")}));
        QTest::qWait(50);
        QVERIFY(api.requests().isEmpty());
    }
};

// The tab in the room: its tree comes from the cache at start, a followed
// stock goes to the chart pair, 探索研习库 opens the square.
class FollowTabTest : public QObject
{
    Q_OBJECT

private slots:
    void roomUsesTheFollowedPools()
    {
        LoginScope login(QStringLiteral("https://api.example.net/"), QStringLiteral("tok"));
        QDir().mkpath(dataFilePath(QString()));
        {
            QFile file(dataFilePath(QStringLiteral("follow_cache.json")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(json({{"items", QJsonArray{share("A")}}, {"pools", QJsonObject{{"A", samplePool()}}}}));
        }
        RoomFixture room;
        QVERIFY(room.buildWithDays(60));
        auto *tree = room.page->findChild<FollowTreeWidget *>(QStringLiteral("followTree"));
        QVERIFY(tree);
        QCOMPARE(tree->topLevelItemCount(), 1);
        QTreeWidgetItem *stock = tree->topLevelItem(0)->child(0)->child(0);
        emit tree->itemPressed(stock, 0);
        QCOMPARE(room.main()->code(), QStringLiteral("600000"));
        QCOMPARE(tacticCode, QStringLiteral("600000"));

        FakeDesktopServices desktop;
        serverEndpoints.siteBase = QStringLiteral("https://www.example.net");
        for (QPushButton *button : room.page->findChildren<QPushButton *>()) {
            if (button->text() == QStringLiteral("探索研习库"))
                button->click();
        }
        QCOMPARE(desktop.opened,
                 QList<QUrl>{QUrl(QStringLiteral("https://www.example.net/api/token-login?token=tok&next=%2Fsquare"))});
    }
};

KELVANE_TEST(WebApiClientTest)
KELVANE_TEST(FollowPoolsTest)
KELVANE_TEST(FollowTabTest)
#include "tst_followpools.moc"
