/*
 * Runs the followed-share client, the tree built on it and the room's tab against a fake HTTP
 * server whose answers and delays the tests script. A tree case sets the login values, writes a
 * cache file, builds a Tab, sets routes, acts on the tree or menu, then waits and compares tree,
 * cache, requests and prompts. Login values and the cache path are shared state, so the login must
 * be set before anything is sent and the cache written before the Tab that reads it. Shares are
 * found by id, because a sync replaces tree items while replies or prompts are still open.
 */
#include "testmain.h"

#include "desktopservices.h"
#include "customtreewidgetitem.h"
#include "databaselock.h"
#include "diskfull.h"
#include "favorites.h"
#include "favstore.h"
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
#include "texteditwithim.h"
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
#include <QSignalBlocker>
#include <QSqlQuery>
#include <QPushButton>
#include <QButtonGroup>
#include <QTest>
#include <QTextCursor>

#include <functional>
#include <memory>
#include <utility>

namespace {

struct Outcome
{
    // Set by the reply callback and polled by run(). It is separate from ok because a failed
    // request also ends with a callback, and the wait must stop for that as well.
    bool done = false;
    bool ok = false;
    QJsonObject json;
    // Starts at -1 because 0 is a real result: the client reports 0 when no header arrived. A
    // status still at -1 therefore means the callback never ran.
    int status = -1;
    QString error;
};

// Login values and addresses back to their start after each test.
struct LoginScope
{
    // The user is "alice" with role 0, while share() defaults to the owner "bob", so a default
    // share belongs to someone else. A test that needs another role sets loginRole after this
    // constructor. Declared first in a test, the object is destroyed last, so a Tab or room still
    // sees the login while it is torn down.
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
        // The constructor does not touch the endpoints, but some tests set siteBase after it.
        // Without this reset that site address would carry over into the next test or data row.
        serverEndpoints = ServerEndpoints();
    }
};

// One helper makes both the cache files and the server replies. Compact form adds no spaces or
// line breaks, and QJsonObject keeps its keys sorted, so equal objects give equal bytes and can be
// compared as text.
QByteArray json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Holds exactly the four keys that a sync writes back for an item. That lets tests compare a whole
// entry of the cache file with share("C") or share("B") instead of checking it field by field.
QJsonObject share(const QString &id, const QString &owner = QStringLiteral("bob"),
                  const QString &title = QStringLiteral("龙头战法"))
{
    return {{"share_id", id}, {"owner_username", owner}, {"title", title}, {"summary", QStringLiteral("摘要")}};
}

// A pool tree: a folder with one stock, a stock without a name, an empty
// folder and a node of an unknown type.
QJsonObject samplePool()
{
    // The values here are used far from this line: "n1" is the text the editor must show after a
    // press on this stock, and 600000 is the code the chart must switch to. Change them together
    // with those checks.
    const QJsonObject stock{{"node_type", "stock"}, {"code", "600000"}, {"name", QStringLiteral("浦发银行")},
                            {"date", "2024-05-06"}, {"note", "n1"}, {"trades", "b|2024-05-06 09:31|7.1|100"}};
    const QJsonObject folder{{"node_type", "folder"}, {"name", QStringLiteral("首板")}, {"children", QJsonArray{stock}}};
    // Without a name the tree text falls back to the code, which gives "2024-05-07 000001", where
    // the named stock above gives "2024-05-06 浦发银行".
    const QJsonObject bare{{"node_type", "stock"}, {"code", "000001"}, {"date", "2024-05-07"}};
    const QJsonObject empty{{"node_type", "folder"}, {"name", QStringLiteral("空")}};
    // The tree must leave this node out: the root lists four children, and tests expect three
    // texts under the share.
    const QJsonObject other{{"node_type", "link"}, {"name", "x"}};
    return {{"schema_version", 1},
            {"root", QJsonObject{{"node_type", "folder"}, {"children", QJsonArray{folder, bare, empty, other}}}}};
}

// Reads column 0 of the direct children in display order and does not descend. Status lines such
// as "加载中..." are children too, so one comparison checks both the line and the pool nodes below
// it.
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

    // Turns the asynchronous client call into a blocking one: it sends the request with an empty
    // JSON body, runs the event loop until the callback has filled the outcome, and returns it. An
    // HTTP error is an ordinary result here, which the caller judges by ok, status and error.
    Outcome run(WebApiClient &client, const QString &path, const QByteArray &method = "GET")
    {
        Outcome outcome;
        client.sendApiRequest(WebApiClient::apiUrl(path), method, QJsonObject(),
                              [&outcome](bool ok, const QJsonObject &json, int status, const QString &error) {
                                  outcome = {true, ok, json, status, error};
                              });
        // QTRY_VERIFY leaves its function with a plain return on failure, which does not compile
        // in a function that returns an Outcome. The lambda returns void and takes that return.
        // After a failed wait run() still returns, with done false and status -1.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(outcome.done, 5000); }();
        return outcome;
    }

private slots:
    void initTestCase() { QVERIFY(api.listen()); }
    void init()
    {
        // Qt Test calls init() before each data row as well as before each plain test, so request
        // counts and lastRequest() refer to the current row alone.
        api.clearRoutes();
        api.clearRequests();
    }

    // The base gets its "/", the token its "Bearer " only when there is one.
    void headersAndBase()
    {
        QString base = api.baseUrl();
        // Drops the last character of the base, its slash. The client has to put it back, or the
        // address would run host and path together and the target checked below would not be
        // "/api/my/follows".
        base.chop(1);
        LoginScope login(base, QString());
        WebApiClient client(&manager, nullptr);
        api.setRoute(QStringLiteral("/api/my/follows"), 200, "{\"items\":[]}");
        QVERIFY(run(client, QStringLiteral("api/my/follows")).ok);
        QCOMPARE(api.lastRequest().target, QByteArray("/api/my/follows"));
        QVERIFY(api.lastRequest().header("Authorization").isEmpty());
        QCOMPARE(api.lastRequest().header("Content-Type"), QByteArray("application/json"));

        // The token changes after the client was built and the next request must already carry it,
        // so the client has to read the global at each send and not keep a copy. The "ö" shows
        // that the header holds UTF-8 bytes.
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
        // An empty body is accepted here and yields an empty object, whereas the next rows send a
        // 200 whose body is not a JSON object and must fail. Success therefore depends on status
        // and body together.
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
        // The error text for an HTTP failure is not fixed by the test, so "*" asks just that there
        // is one. The body is still parsed and handed over, which lets a caller read the server's
        // own explanation.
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
        // The limit lies between the two delays used by the rows: answers sent at once arrive well
        // within 150 ms, and the one held back for 2000 ms is far beyond it. The time-out also
        // ends long before run() gives up at 5000 ms.
        client.setTimeout(150);
        api.setRoute(QStringLiteral("/api/x"), status, body, delayMs);
        // DELETE instead of the default GET shows that the method reaches the server unchanged,
        // while the handling of status and body stays the same for each row.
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
        // QUrl lowers the case of host names when it parses them, so "LocalHost" has to count as
        // loopback too. The expected rule over these rows is https to any host, and http to the
        // loopback host alone.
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
        // The address comes from a block reserved for documentation, so no real machine should
        // answer it. The refusal still has to reach the callback, with ok false, status 0 and a
        // text; otherwise the caller would wait for a reply that never comes.
        LoginScope login(QStringLiteral("http://192.0.2.1:9/"), QStringLiteral("secret"));
        WebApiClient client(&manager, nullptr);
        // Must stand before the request: Qt Test removes the expected warning from the log and
        // fails the test if it does not appear. That makes this line a check that the refusal is
        // logged.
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
        // In "a&b=c/d" the "&" becomes %26, the "=" %3D and the "/" %2F. Left as they are, the "&"
        // would end the token parameter after "a" and the server would read "b" as a parameter of
        // its own.
        QTest::newRow("token login, token fully escaped")
            << "https://www.example.net" << "a&b=c/d"
            << "https://www.example.net/api/token-login?token=a%26b%3Dc%2Fd&next=%2Fsquare";
        // Stricter than the rule for API requests, where http to the loopback host may carry a
        // token. Here the token is part of the address itself, and anything but https gives an
        // empty URL.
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
        // The two counters are kept per path: open is the number of requests out now, most is the
        // highest that number has been. Since most never falls, a test can look at it after the
        // replies are in and still see that two requests had overlapped.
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
        // QNetworkAccessManager sends each of its requests through this virtual method, so nothing
        // the client sends is missed. Two overlapping requests to one path raise open to 2 and
        // most to 2; if the first finishes before the second starts, open goes 1, 0, 1 and most
        // stays 1.
        QNetworkReply *createRequest(Operation op, const QNetworkRequest &request, QIODevice *data) override
        {
            QNetworkReply *reply = QNetworkAccessManager::createRequest(op, request, data);
            const QString path = request.url().path();
            most[path] = std::max(most.value(path), ++open[path]);
            // finished() also comes after an error or an abort, so a failed request is taken off
            // the count as well. Without that, total() would never return to 0 and the waits on it
            // would time out.
            connect(reply, &QNetworkReply::finished, this, [this, path] { --open[path]; });
            return reply;
        }
    };

    struct Tab
    {
        FollowTreeWidget tree;
        QPushButton button{QStringLiteral("同步关注")};
        // Declared before pools, because the client inside pools keeps a pointer to it and members
        // are destroyed in reverse order.
        CountingManager manager;
        std::unique_ptr<FollowPools> pools;
        QStringList pressed; // texts the page's handler saw

        explicit Tab(const QString &cachePath)
        {
            tree.setIconSize(QSize(14, 14));
            // The tree is filled from the cache file during this construction, since the tests
            // read its items right after building a Tab. The file must be in place by then; a
            // later writeCache() does not change the tree of an existing Tab.
            pools = std::make_unique<FollowPools>(&tree, &button, new WebApiClient(&manager, nullptr), cachePath,
                                                  nullptr);
            pools->itemPressedHandler = [this](QTreeWidgetItem *item) { pressed << item->text(0); };
        }
        // The reset comes first because pressed is declared after pools and would otherwise be
        // destroyed before it, while the handler held by pools still writes to pressed.
        ~Tab() { pools.reset(); }
        QTreeWidgetItem *top(int i) const { return tree.topLevelItem(i); }
        // Emits the signal without a mouse event, so the current item does not change. Tests that
        // depend on the current item, as the menu does, call setCurrentItem() themselves.
        void press(QTreeWidgetItem *item) { emit tree.itemPressed(item, 0); }
        // The menu opened on the current item, as a right-click opens it.
        void openMenu() { pools->prepareFollowMenu(); }
        // An entry of the menu opened last.
        void pick(const QString &text)
        {
            // Hands the matching action straight to the handler. An entry is found by its exact
            // text even when the menu hides it, and a text that matches nothing does nothing, so a
            // renamed entry shows up later as a missing request or prompt.
            for (QAction *action : pools->menu()->actions()) {
                if (action->text() == text)
                    pools->onFollowContextAction(action);
            }
        }
        // Opens and picks with nothing in between. Tests that need the tree to change while the
        // menu is open call openMenu() and pick() separately.
        void act(const QString &text)
        {
            openMenu();
            pick(text);
        }
    };

    QString cachePath() const { return dataFilePath(QStringLiteral("follow_cache.json")); }

    // Replaces the whole file and creates its directory if needed. The checks inside return from
    // this helper alone, so after a failed open the calling test still runs on.
    void writeCache(const QJsonObject &root) const
    {
        QDir().mkpath(QFileInfo(cachePath()).path());
        QFile file(cachePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(json(root));
    }

    // A missing or unparsable file gives an empty object instead of a failure. That suits
    // QTRY_COMPARE, which can keep polling until the program has written the file.
    QJsonObject readCache() const
    {
        QFile file(cachePath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }

private slots:
    void initTestCase() { QVERIFY(api.listen()); }
    // The copies set aside are removed along with the cache, because their names depend on what
    // exists already: a leftover ".corrupt" would push the next copy to ".corrupt-1" and upset
    // tests that check for either name.
    void init()
    {
        api.clearRoutes();
        api.clearRequests();
        QFile::remove(cachePath());
        QFile::remove(cachePath() + QStringLiteral(".corrupt"));
        QFile::remove(cachePath() + QStringLiteral(".corrupt-1"));
    }

    // Items and pools from the file, no request; the pool's nodes with
    // their roles and texts; an uncached share loads on expansion.
    void cacheBuildsTheTreeWithoutRequests()
    {
        LoginScope login(api.baseUrl(), QStringLiteral("t"));
        // B has an empty owner and no entry under pools. It therefore has to appear without an
        // Owner value and with a placeholder child, which gives the item something to expand.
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
        // Nothing signals that a request was not sent, so the test runs the event loop for a
        // moment in which a stray one would reach the server.
        QTest::qWait(50);
        QVERIFY(api.requests().isEmpty());

        api.setRoute(QStringLiteral("/api/shares/B/pool"), 200, json({{"pool_json", samplePool()}}));
        tab.top(1)->setExpanded(true);
        QTRY_VERIFY(tab.top(1)->data(0, FollowRole::Loaded).toBool());
        QCOMPARE(api.requests().size(), 1);
        QCOMPARE(childTexts(tab.top(1)).size(), 3);
        // The pool has to be stored exactly as it was received, including the node of unknown type
        // that the tree leaves out. Saving a pool rebuilt from the tree would lose that node.
        QCOMPARE(readCache().value("pools").toObject().value("B").toObject(), samplePool());
    }

    // Covers a cache without a "pools" key, where a pool sits in its item under "pool_json". A has
    // one and starts loaded; B has none and must not be marked loaded, nor get an entry in the
    // pools held in memory.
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
    // next write makes a new file; a second unreadable file is kept beside
    // the first, never over it.
    void corruptCacheIsKeptAside()
    {
        LoginScope login(api.baseUrl(), QStringLiteral("t"));
        QDir().mkpath(QFileInfo(cachePath()).path());
        // Overwrites the cache with raw bytes, bypassing the JSON helper so that the content can
        // be broken.
        const auto spoil = [this](const QByteArray &bytes) {
            QFile file(cachePath());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        };
        spoil("{\"items\":[");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("kept as"));
        {
            // The inner block ends this tab before the file is spoiled again, so two tabs are not
            // at work on one cache. By then the sync has written a good file, which shows that
            // setting the broken one aside does not stop later writes.
            Tab tab(cachePath());
            QCOMPARE(tab.tree.topLevelItemCount(), 0);
            QCOMPARE(TestSupport::fileBytes(cachePath() + QStringLiteral(".corrupt")), QByteArray("{\"items\":["));
            api.setRoute(QStringLiteral("/api/my/follows"), 200, json({{"items", QJsonArray{share("A")}}}));
            tab.pools->syncFollows();
            QTRY_COMPARE(readCache().value("items").toArray().size(), 1);
        }
        spoil("not json");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("kept as"));
        Tab again(cachePath());
        QCOMPARE(again.tree.topLevelItemCount(), 0);
        // The first copy still has to hold its own bytes after the second start. Had the second
        // broken file been stored under the same name, "not json" would stand here.
        QCOMPARE(TestSupport::fileBytes(cachePath() + QStringLiteral(".corrupt")), QByteArray("{\"items\":["));
        QCOMPARE(TestSupport::fileBytes(cachePath() + QStringLiteral(".corrupt-1")), QByteArray("not json"));
    }

    // The new list replaces the items; cached pools stay and show loaded;
    // entries without a usable id are skipped; failures keep the old tree.
    void syncKeepsCachedPools()
    {
        LoginScope login(api.baseUrl(), QStringLiteral("t"));
        ScriptedPrompts prompts;
        writeCache({{"items", QJsonArray{share("A")}}, {"pools", QJsonObject{{"A", samplePool()}}}});
        Tab tab(cachePath());
        // Of the five entries two survive. The number 12 becomes the id "12" and its numeric title
        // 5 becomes empty; the empty id, the id ".." and the bare 7 are skipped. The order of the
        // rest is kept, so "12" comes first and A second.
        const QJsonArray listed{QJsonObject{{"share_id", 12}, {"title", 5}},
                                share("A", QStringLiteral("bob"), QStringLiteral("新标题")),
                                QJsonObject{{"share_id", ""}, {"title", "x"}},
                                QJsonObject{{"share_id", ".."}},
                                7};
        // The delay keeps the reply out long enough for the disabled button and its text "同步中..."
        // to be checked right after the click.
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
        // The file holds the cleaned entry and not the server's: the id as a string, and empty
        // strings for the missing owner and summary and the numeric title. The next start then
        // reads the same values that the tree shows now.
        QCOMPARE(file.value("items").toArray().at(0).toObject(),
                 (QJsonObject{{"share_id", "12"}, {"owner_username", ""}, {"title", ""}, {"summary", ""}}));
        QCOMPARE(file.value("pools").toObject().keys(), QStringList{"A"});

        api.setRoute(QStringLiteral("/api/my/follows"), 500, "{}");
        tab.button.click();
        QTRY_COMPARE(prompts.calls(ScriptedPrompts::MessageCall).size(), 1);
        QVERIFY(prompts.calls().first().text.startsWith(QStringLiteral("同步失败：")));
        QCOMPARE(tab.tree.topLevelItemCount(), 2);
        // Compares the whole file with its state after the good sync, so a failure that emptied
        // the items or dropped a pool would be noticed even if the tree looked right.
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
        // Bytes are compared and not parsed JSON, so even a rewrite with the same content in
        // another layout would count as a change.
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
        // A path of its own below the program directory, so the disk tests do not work on the
        // cache file that the other tests share.
        const QString path = TestSupport::programDir() + QStringLiteral("/cache/follow_cache.json");
        FollowCacheState state;
        state.path = path;
        state.items = QJsonArray{share("A"), share("B")};
        // The helper gets the old content and a callback that does the write under test. The state
        // to be written differs from the old text, with two items against none, so old and new
        // files can be told apart.
        const auto r = TestSupport::writerKeepsOldFile(TestSupport::DiskFull(how), path, R"({"items":[],"pools":{}})",
                                                       [&] { return writeFollowCache(state); });
        // A small tmpfs is not available on every machine. The row is then reported as skipped,
        // which keeps it apart from both a pass and a failure.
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
        // Taken before the sync, so later comparisons can ask for one status line followed by
        // exactly these nodes. That also shows that a second failure replaces the status line and
        // does not add another above it.
        const QStringList cached = childTexts(tab.top(0));
        api.setRoute(QStringLiteral("/api/shares/A/pool"), 500, "{}");
        tab.act(QStringLiteral("同步此策略池"));
        QVERIFY(tab.top(0)->data(0, FollowRole::Loading).toBool());
        QCOMPARE(childTexts(tab.top(0)), QStringList{QStringLiteral("加载中...")} + cached);
        QCOMPARE(readCache().value("pools").toObject().keys(), QStringList{"A"});
        tab.act(QStringLiteral("同步此策略池")); // still loading: nothing more
        QTRY_COMPARE(childTexts(tab.top(0)), QStringList{QStringLiteral("同步失败，显示离线缓存")} + cached);
        QCOMPARE(api.requests().size(), 1);

        // This answer has status 200 and readable JSON, but its pool is an empty object. It has to
        // count as a failed load; taking it would wipe the cached pool.
        api.setRoute(QStringLiteral("/api/shares/A/pool"), 200, json({{"pool_json", QJsonObject()}}));
        tab.press(tab.top(0));
        // Waits first for the request to arrive and then for Loading to clear. Each wait covers
        // one half of the retry, and without the pair the status line left by the first failure
        // could be taken for the result of the second.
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
        // The pool reply is held for 1500 ms while the list is answered at once, so the tree is
        // rebuilt while the pool request is still out. With a short delay the order could turn
        // round and the case would not be reached.
        api.setRoute(pool, 500, "{}", 1500);
        api.setRoute(QStringLiteral("/api/my/follows"), 200, json({{"items", QJsonArray{share("A")}}}));
        tab.act(QStringLiteral("同步此策略池"));
        tab.button.click();
        QTRY_VERIFY(tab.button.isEnabled()); // the list came back: a new tree
        // Fetched again because the rebuild replaced the items; a pointer taken before the sync
        // would refer to a deleted one. The pool request outlives its first item, so its loading
        // state has to be passed on by share id.
        QTreeWidgetItem *a = tab.top(0);
        QVERIFY(a->data(0, FollowRole::Loading).toBool());
        QVERIFY(!a->data(0, FollowRole::Loaded).toBool());
        QCOMPARE(childTexts(a), QStringList{QStringLiteral("加载中...")} + cached);

        // Nothing asks again while the first request is out.
        tab.press(a);
        // Expanding a share that is not loaded normally starts a load. The item is collapsed first
        // because expanding one that is already open emits no signal.
        a->setExpanded(false);
        a->setExpanded(true);
        tab.tree.setCurrentItem(a);
        tab.act(QStringLiteral("同步此策略池"));
        QVERIFY(tab.pools->invariantFault().isEmpty());

        QTRY_VERIFY(!a->data(0, FollowRole::Loading).toBool());
        QCOMPARE(api.requestsTo(pool).size(), 1);
        // Checked besides the server's own count: the server counts what arrived in total, while
        // most shows whether two requests to this path were ever out together.
        QCOMPARE(tab.manager.most.value(pool), 1);
        QCOMPARE(childTexts(a), QStringList{QStringLiteral("同步失败，显示离线缓存")} + cached);
        // The tip has the reason on its first line and the hint after it. section('\n', 1) drops
        // the first line, so the check does not depend on the wording of the HTTP error.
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
        // The seeds are fixed so that the choices drawn from them can be repeated when a row
        // fails. The timing of replies still varies from run to run, which is why the list of
        // events is reported too.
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
        // Each share starts with a good answer after 0 to 59 ms, since bounded(60) excludes 60.
        // These draws come from the same generator as the events, so adding or removing one
        // changes everything drawn after it for each seed.
        for (const QString &id : ids) {
            api.setRoute(QStringLiteral("/api/shares/%1/pool").arg(id), 200, json({{"pool_json", samplePool()}}),
                         int(rng.bounded(60)));
        }
        Tab tab(cachePath());
        QStringList events;
        // Returns an empty string when all is well, otherwise the seed, the first fault and the
        // events so far. The loop over the counters stops as soon as a fault is set, so the tree's
        // own fault takes precedence over a doubled request.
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
            // Looked up anew at each step, since any earlier reply may have rebuilt the tree or
            // removed the share. The result is null while the share is not listed, and the events
            // that need an item then do nothing.
            QTreeWidgetItem *item = tab.pools->shareItem(id);
            // Draws 0 to 6. The first five cases take one number each and default takes both 5 and
            // 6, so about two steps in seven let a reply in. Without enough of those the requests
            // would pile up and few replies would meet a changed tree.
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
                    // Leaves a share out when the draw is 0, one time in four. All three are
                    // missing in about one list of 64, so an empty list is possible too.
                    if (rng.bounded(4) != 0)
                        listed.append(share(other));
                }
                events << QStringLiteral("同步关注 (%1 listed)").arg(listed.size());
                api.setRoute(QStringLiteral("/api/my/follows"), 200, json({{"items", listed}}),
                             int(rng.bounded(40)));
                // While a sync is out the button is disabled and click() on a disabled button does
                // nothing, so this event can pass without a new request.
                tab.button.click();
                break;
            }
            case 4: {
                const int delay = int(rng.bounded(60));
                // Five draws cover four kinds of answer: 0 and 1 a good pool, 2 a server error, 3
                // a success with an empty pool, and 4 the 410 that makes the program drop the
                // share. The case just changes the route; a press, an expansion or a sync has to
                // ask for it.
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
                // With no request out, total() could not fall below its present value and the wait
                // would run into its time-out.
                if (out > 0)
                    QTRY_VERIFY(tab.manager.total() < out);
                // Runs what the finished reply has left in the event queue, so that check() sees
                // the tree after that work is done.
                QCoreApplication::processEvents();
                break;
            }
            }
            const QString fault = check();
            QVERIFY2(fault.isEmpty(), qPrintable(fault));
        }
        events << QStringLiteral("every reply in");
        // Replies still out after the last step are let in before the final look. An item left at
        // Loading now would have no reply coming to release it and would refuse further loads.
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
        // The same portal answer as in the first row, with no cached pool to fall back on. The
        // item then shows just the retry line, where the other rows keep their stocks below the
        // failure line.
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
        // Long enough for the "加载中..." line to be seen right after the menu action, before the
        // answer replaces it.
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
        // The prefix "同步失败：" is 5 characters long, so the length check demands more text after the
        // prefix and the expected reason. In the row with an empty why, startsWith() tests the
        // prefix alone and the length shows that something follows it.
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
        // An optional aid for looking at the result: when the variable names a directory, the
        // picture is saved there under the name of the data row. Unset or empty, nothing is
        // written, and the checks are the same either way.
        const QString shots = qEnvironmentVariable("KELVANE_SHOTS");
        if (!shots.isEmpty())
            shot.save(QDir(shots).filePath(QStringLiteral("follow-sync-failed-%1.png").arg(QTest::currentDataTag())));
        // visualItemRect() is relative to the viewport, while the picture covers the whole widget
        // with its frame. Adding the viewport's position lines the two up, and the intersection
        // keeps the pixel loop inside the picture.
        const QRect line =
            tab.tree.visualItemRect(a->child(0)).translated(tab.tree.viewport()->pos()).intersected(shot.rect());
        QVERIFY(!line.isEmpty());
        int red = 0;
        for (int y = line.top(); y <= line.bottom(); ++y) {
            for (int x = line.left(); x <= line.right(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                // Adds 1 for a clearly red pixel and 0 otherwise: (220, 60, 60) counts, white
                // (255, 255, 255) does not because its green and blue are too high. Blended text
                // edges may miss the limits, so more than 10 hits in the line are enough.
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
        // One request for the failed sync and one for the press. The expansion and the redraws in
        // between must not have asked for the pool.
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
            // The pool sync reports its failure inside the tree, so its row has no box text. For
            // the other two actions the text is the entry's name plus the reason, for example
            // "取消关注失败：服务器返回的数据无法识别".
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
        // Owned by the logged-in "alice", so that 取消分享 is an entry the user really has on this
        // share.
        writeCache({{"items", QJsonArray{share("A", QStringLiteral("alice"))}},
                    {"pools", QJsonObject{{"A", samplePool()}}}});
        const QByteArray before = TestSupport::fileBytes(cachePath());
        Tab tab(cachePath());
        tab.tree.setCurrentItem(tab.top(0));
        FakeWebApi::Route answer;
        answer.body = body;
        answer.contentType = contentType;
        // The same unreadable answer waits on the paths of all three actions, and the row's action
        // decides which one is asked.
        for (const char *path : {"/api/shares/A/pool", "/api/follows/A", "/api/shares/A"})
            api.setRoute(QString::fromLatin1(path), answer);
        // Answers the question of 取消关注 or 取消分享. 同步此策略池 asks nothing and leaves the answer unused.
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
        // One request alone: after an unreadable answer to the withdrawal the program must not go
        // on to the unfollow that normally goes with it.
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
        // The bare 3 is not a usable item. After A is dropped the file is expected to hold B and
        // nothing else, so the write clears out this entry too.
        writeCache({{"items", QJsonArray{share("A"), share("B"), 3}},
                    {"pools", QJsonObject{{"A", samplePool()}, {"B", samplePool()}}}});
        Tab tab(cachePath());
        tab.tree.setCurrentItem(current ? tab.top(0) : tab.top(1));
        api.setRoute(QStringLiteral("/api/shares/A/pool"), status, "{}");
        api.setRoute(QStringLiteral("/api/follows/A"), 204, QByteArray());
        // Called directly because the menu works on the current item, and one row needs another
        // item to be current. The true forces the request; without it the cached pool of A, which
        // is already loaded, would make asking unnecessary.
        tab.pools->loadFollowPool(tab.top(0), true);
        QTRY_COMPARE(tab.tree.topLevelItemCount(), 1);
        QCOMPARE(tab.top(0)->data(0, FollowRole::ShareId).toString(), QStringLiteral("B"));
        // The first request asked for the pool, the second is the DELETE that ends the follow on
        // the server. Without it the next list could bring the dead share back.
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
        // An id with slashes, as a server might send it. Escaped, it stays one segment,
        // "1%2F..%2Fx"; unescaped, the ".." would be a path step and the request could end at a
        // different address.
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
        // With the next row this fixes the limit: role 4 may not withdraw another user's share,
        // role 5 may. The last two rows show that a high role does not help when the share has no
        // owner or the current item is not the share itself.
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
        // Has to follow LoginScope, whose constructor sets the role to 0.
        loginRole = role;
        writeCache({{"items", QJsonArray{share("A", owner)}}, {"pools", QJsonObject{{"A", samplePool()}}}});
        Tab tab(cachePath());
        tab.tree.setCurrentItem(onShare ? tab.top(0) : tab.top(0)->child(0));
        tab.pools->prepareFollowMenu();
        // The entry is taken by position, the third in the menu. An entry added before it would
        // make this check look at the wrong one.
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
        // The first question is answered with no and must send nothing. The count of exactly 1
        // request after the second, confirmed attempt proves it.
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
        // 410 tells that the share is gone already, which is what the user wanted, so it counts as
        // done and not as a failure.
        api.setRoute(QStringLiteral("/api/shares/B"), 410, "{}");
        prompts.queueConfirm(true);
        tab.act(QStringLiteral("取消分享"));
        QTRY_COMPARE(tab.tree.topLevelItemCount(), 1);
        // The four are the failed and the successful unfollow of A, the withdrawal of B and the
        // unfollow that goes with it, which is why the last is read at index 3.
        QVERIFY(api.waitForRequests(4));
        QCOMPARE(api.requests().at(3).target, QByteArray("/api/follows/B"));
        QCOMPARE(readCache().value("items").toArray(), QJsonArray{share("C")});
    }

    // The menu opened on B. Before the entry is picked or while its
    // question is open, a 同步关注 reply rebuilds the tree and A becomes
    // current: the entry acts on B by its id, or, when B is gone, on
    // nothing and says so. A is never touched.
    void menuActsOnTheShareItOpenedOn_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("path");   // what B's entry deletes
        QTest::addColumn<int>("when");       // 0 nothing meanwhile, 1 under the open menu, 2 during the question
        QTest::addColumn<bool>("keepB");     // the new list still holds B
        QTest::newRow("unfollow, nothing meanwhile") << "取消关注" << "/api/follows/B" << 0 << true;
        QTest::newRow("unfollow, tree rebuilt under the menu") << "取消关注" << "/api/follows/B" << 1 << true;
        QTest::newRow("unfollow, B dropped under the menu") << "取消关注" << "" << 1 << false;
        QTest::newRow("unfollow, B dropped during the question") << "取消关注" << "" << 2 << false;
        QTest::newRow("unshare, nothing meanwhile") << "取消分享" << "/api/shares/B" << 0 << true;
        QTest::newRow("unshare, tree rebuilt under the menu") << "取消分享" << "/api/shares/B" << 1 << true;
        QTest::newRow("unshare, tree rebuilt during the question") << "取消分享" << "/api/shares/B" << 2 << true;
        QTest::newRow("unshare, B dropped during the question") << "取消分享" << "" << 2 << false;
    }
    void menuActsOnTheShareItOpenedOn()
    {
        QFETCH(QString, entry);
        QFETCH(QString, path);
        QFETCH(int, when);
        QFETCH(bool, keepB);
        LoginScope login(api.baseUrl(), QStringLiteral("t"));
        SteppingPrompts prompts({ScriptedPrompts::ConfirmCall, ScriptedPrompts::MessageCall});
        // Both shares belong to "alice", so each entry would be possible on either one. If the
        // program acted on the wrong share, no ownership rule would hide it.
        const QJsonObject a = share("A", QStringLiteral("alice"), QStringLiteral("甲"));
        const QJsonObject b = share("B", QStringLiteral("alice"), QStringLiteral("乙"));
        writeCache({{"items", QJsonArray{a, b}}});
        Tab tab(cachePath());
        api.setRoute(QStringLiteral("/api/my/follows"), 200, json({{"items", keepB ? QJsonArray{a, b} : QJsonArray{a}}}));
        // The paths of A answer with success as well. A delete sent for the wrong share would go
        // through and be seen, both in the recorded requests and by A missing at the end.
        api.setRoute(QStringLiteral("/api/follows/A"), 204, QByteArray());
        api.setRoute(QStringLiteral("/api/shares/A"), 204, QByteArray());
        api.setRoute(QStringLiteral("/api/follows/B"), 204, QByteArray());
        api.setRoute(QStringLiteral("/api/shares/B"), 204, QByteArray());
        // The reply rebuilds the tree; the focus back in it makes the first
        // share current.
        const auto rebuild = [&] {
            // A is made current on purpose: code that reads the current item after the rebuild,
            // and not the id kept from opening the menu, would now act on A.
            tab.button.click();
            QTRY_VERIFY(tab.button.isEnabled());
            tab.tree.setCurrentItem(tab.top(0));
        };

        tab.tree.setCurrentItem(tab.pools->shareItem(QStringLiteral("B")));
        tab.openMenu();
        if (when == 1)
            rebuild();
        else if (when == 2)
            prompts.meanwhile = rebuild;
        prompts.queueConfirm(true);
        tab.pick(entry);
        // No question is asked when B vanished under the open menu, since there is nothing left to
        // confirm. In the other rows B still exists when the entry is picked, so it is asked once,
        // even if B disappears while the question is open.
        QCOMPARE(prompts.calls(ScriptedPrompts::ConfirmCall).size(), when == 1 && !keepB ? 0 : 1);
        // Leaves out the GET requests that the rebuild sends, so rows with and without a rebuild
        // can be judged alike.
        const auto sentDeletes = [&] {
            QStringList targets;
            for (const FakeWebApi::Request &request : api.requests()) {
                if (request.method == "DELETE")
                    targets << QString::fromLatin1(request.target);
            }
            return targets;
        };
        if (path.isEmpty())
            QTest::qWait(100); // a request that should not go would have arrived by now
        else
            QTRY_VERIFY(!sentDeletes().isEmpty());
        const QStringList deletes = sentDeletes();
        if (path.isEmpty()) {
            QCOMPARE(deletes, QStringList());
            QCOMPARE(prompts.calls(ScriptedPrompts::MessageCall).size(), 1);
            QCOMPARE(prompts.calls(ScriptedPrompts::MessageCall).first().text,
                     QStringLiteral("该分享已不在关注列表中，未执行。"));
        } else {
            // Withdrawing one's own share also unfollows it.
            QCOMPARE(deletes.value(0), path);
            // The search is case-sensitive, so "/A" matches the end of "/api/follows/A" but not
            // the "/api" at the start of each path.
            QVERIFY2(!deletes.join(' ').contains(QStringLiteral("/A")), qPrintable(deletes.join(' ')));
            QTRY_VERIFY(!tab.pools->shareItem(QStringLiteral("B")));
            // The unfollow that goes with a withdrawal arrives within this row,
            // never among the next row's requests.
            if (path.startsWith(QLatin1String("/api/shares/")))
                QTRY_VERIFY(sentDeletes().contains(QStringLiteral("/api/follows/B")));
        }
        QVERIFY(tab.pools->shareItem(QStringLiteral("A")));
    }

    // The question names the share it is about.
    void confirmNamesTheShare()
    {
        LoginScope login(api.baseUrl(), QStringLiteral("t"));
        ScriptedPrompts prompts;
        writeCache({{"items", QJsonArray{share("A", QStringLiteral("alice"), QStringLiteral("甲"))}}});
        Tab tab(cachePath());
        tab.tree.setCurrentItem(tab.top(0));
        tab.act(QStringLiteral("取消关注"));
        tab.act(QStringLiteral("取消分享"));
        QStringList asked;
        for (const auto &call : prompts.calls(ScriptedPrompts::ConfirmCall))
            asked << call.text;
        // Under the question stands the same "owner title" text that the tree shows for the share,
        // so the user can see which one is meant even if the selection has moved.
        QCOMPARE(asked, (QStringList{QStringLiteral("确认取消关注？\nalice 甲"), QStringLiteral("确认取消分享？\nalice 甲")}));
    }

    // A pool nested to the JSON reader's limit in the reply would sit one
    // level past it in the cache: it is refused with a message, and the
    // cache still reads back at the next start. The deepest pool the
    // program itself shares is taken; so is none larger than the client
    // reads.
    void poolPastAnyRealOneIsRefused_data()
    {
        QTest::addColumn<QByteArray>("reply");
        // 0 leaves the client's own size limit in place; a larger value replaces it for the row.
        QTest::addColumn<qint64>("maxBytes");
        QTest::addColumn<QString>("refusal"); // empty: taken

        // {"pool_json":{"schema_version":1,"root":{...,"children":[ folders ]}}}:
        // the reply at 1, the pool at 2, its root at 3, each folder two more.
        const auto nested = [](int folders, bool stockAtTheBottom) -> QByteArray {
            // The root's children array is level 4 and each folder adds an object and an array, so
            // n folders reach 4 + 2n. With 510 that is 1024, and 1025 inside the cache, where the
            // pool sits one level deeper. With 255 it is 514, and the stock at the bottom is level
            // 515.
            QByteArray bytes = "{\"pool_json\":{\"schema_version\":1,\"root\":{\"node_type\":\"folder\",\"children\":[";
            for (int i = 0; i < folders; ++i)
                bytes += "{\"node_type\":\"folder\",\"name\":\"f\",\"children\":[";
            if (stockAtTheBottom)
                bytes += "{\"node_type\":\"stock\",\"code\":\"600000\",\"date\":\"2024-05-06\"}";
            for (int i = 0; i < folders; ++i)
                bytes += "]}";
            return bytes + "]}}}";
        };
        QTest::newRow("1024 levels, the reader's limit: refused") << nested(510, false) << qint64(0)
                                                                   << QStringLiteral("策略池层级过深（超过256层）");
        QTest::newRow("256 pool levels, the deepest shared: taken") << nested(255, true) << qint64(0) << QString();
        // The size limit is passed before any depth matters: the text up to the root's children
        // takes 74 bytes and each opened folder 45, so three folders alone bring it to 209, over
        // the 200 allowed.
        QTest::newRow("larger than the client reads: refused")
            << nested(3, true) << qint64(200) << QStringLiteral("服务器返回的数据过大");
    }
    void poolPastAnyRealOneIsRefused()
    {
        QFETCH(QByteArray, reply);
        QFETCH(qint64, maxBytes);
        QFETCH(QString, refusal);
        LoginScope login(api.baseUrl(), QStringLiteral("t"));
        ScriptedPrompts prompts;
        // B has a pool that no step here touches. If storing or refusing the pool of A damaged the
        // file, B would be missing or not loaded at the next start.
        writeCache({{"items", QJsonArray{share("A"), share("B")}}, {"pools", QJsonObject{{"B", samplePool()}}}});
        {
            Tab tab(cachePath());
            if (maxBytes > 0)
                tab.pools->client()->setMaxReplyBytes(maxBytes);
            api.setRoute(QStringLiteral("/api/shares/A/pool"), 200, reply);
            tab.press(tab.top(0));
            QTRY_VERIFY(!tab.top(0)->data(0, FollowRole::Loading).toBool());
            QCOMPARE(tab.top(0)->data(0, FollowRole::Loaded).toBool(), refusal.isEmpty());
            QCOMPARE(tab.pools->cache().pools.contains("A"), refusal.isEmpty());
            if (refusal.isEmpty()) {
                QVERIFY(prompts.calls().isEmpty());
            } else {
                QCOMPARE(childTexts(tab.top(0)), QStringList{QStringLiteral("加载失败，点击重试")});
                QCOMPARE(prompts.calls(ScriptedPrompts::MessageCall).size(), 1);
                QCOMPARE(prompts.calls().first().text,
                         QStringLiteral("“bob 龙头战法”的策略池未接收：%1\n离线缓存保持不变。").arg(refusal));
            }
        }
        // The next start: every follow and every pool taken is there.
        Tab next(cachePath());
        // Had the stored cache been nested too deep to read, this start would have set it aside
        // under that name and shown an empty tree.
        QVERIFY(!QFile::exists(cachePath() + QStringLiteral(".corrupt")));
        QCOMPARE(next.tree.topLevelItemCount(), 2);
        QCOMPARE(next.top(0)->data(0, FollowRole::Loaded).toBool(), refusal.isEmpty());
        QVERIFY(next.top(1)->data(0, FollowRole::Loaded).toBool());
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
        // calls() without a kind returns the questions as well as the messages. The four texts
        // therefore also show that the login is checked before the user is asked to confirm
        // anything.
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
        // In place before the room is built, since the tab reads its cache during the build and
        // uses the login values later. The address is an example domain, and nothing here needs an
        // answer from it: the pool comes from the cache.
        LoginScope login(QStringLiteral("https://api.example.net/"), QStringLiteral("tok"));
        QDir().mkpath(dataFilePath(QString()));
        {
            // The inner block closes the file, which flushes it, before the room opens it for
            // reading.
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

        // Stands in for the desktop's browser call and records the addresses. It must exist before
        // the click, or a real browser could be opened.
        FakeDesktopServices desktop;
        serverEndpoints.siteBase = QStringLiteral("https://www.example.net");
        for (QPushButton *button : room.page->findChildren<QPushButton *>()) {
            if (button->text() == QStringLiteral("探索研习库"))
                button->click();
        }
        QCOMPARE(desktop.opened,
                 QList<QUrl>{QUrl(QStringLiteral("https://www.example.net/api/token-login?token=tok&next=%2Fsquare"))});
    }

    // A press on a followed share while the stock note shown before cannot
    // be stored: the warning box runs the event loop, where the share's pool
    // reply (404: the share is gone) or a 同步关注 reply deletes the pressed
    // item. The press does not read it after the box; the note is kept and
    // the user told. Controls: the store free (no box), the pool answered
    // 200 during the box.
    void pressWhileANoteBoxIsOpen_data()
    {
        QTest::addColumn<bool>("locked");
        QTest::addColumn<int>("poolStatus"); // of the pressed share's pool request
        QTest::addColumn<bool>("stock");     // a stock of a cached pool pressed; a 同步关注 reply rebuilds
        QTest::newRow("locked, share gone (404) during the box") << true << 404 << false;
        QTest::newRow("locked, tree rebuilt during the box") << true << 0 << true;
        QTest::newRow("store free: no box") << false << 404 << false;
        QTest::newRow("locked, pool answered during the box") << true << 200 << false;
    }
    void pressWhileANoteBoxIsOpen()
    {
        QFETCH(bool, locked);
        QFETCH(int, poolStatus);
        QFETCH(bool, stock);
        FakeWebApi api;
        QVERIFY(api.listen());
        LoginScope login(api.baseUrl(), QStringLiteral("tok"));
        QDir().mkpath(dataFilePath(QString()));
        {
            QFile file(dataFilePath(QStringLiteral("follow_cache.json")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            // A has no pool, so a press on it starts a request that can be answered during the
            // box. B has one, which gives the tree a stock to press without any request.
            file.write(json({{"items", QJsonArray{share("A"), share("B")}}, {"pools", QJsonObject{{"B", samplePool()}}}}));
        }
        // No pool of an earlier row is picked at the start.
        QFile::remove(Favorites::treeFilePath());
        RoomFixture room;
        QVERIFY(room.buildWithDays(60));
        auto *tree = room.page->findChild<FollowTreeWidget *>(QStringLiteral("followTree"));
        QVERIFY(tree);

        // A stock of one's own pool, its note changed in the editor.
        auto *pool = new CustomTreeWidgetItem;
        pool->kind = QStringLiteral("Folder");
        pool->name = QStringLiteral("池");
        // The id must match the table name used below: pool 7 keeps its stocks in Folder7.
        pool->id = 7;
        {
            // Not picked: the tree's own pick would show the pool's note later.
            const QSignalBlocker quiet(room.page->favorites);
            room.page->favorites->addTopLevelItem(pool);
        }
        QVERIFY(Favorites::ensurePoolTable(favDb, QStringLiteral("Folder7")));
        QSqlQuery q(favDb);
        // The stored note is "旧". The editor will later differ from it by one added character, and
        // that difference is what makes the page store the note when another item is pressed.
        QVERIFY(q.exec(QStringLiteral("insert into Folder7 (code,name,foldername,startday,endday,starttime,endtime,"
                                      "trades,plan) values ('600036','招行','','2024-01-03','2024-01-03',0,0,'','旧')")));
        const int rowId = q.lastInsertId().toInt();
        // These globals describe the stock shown in the editor. They are set by hand to what the
        // table above holds, because no press in the pool tree has set them; the row id and the
        // table name tell the page where the note belongs.
        tacticIsStock = true;
        tacticPoolItem = pool;
        tacticPoolTable = QStringLiteral("Folder7");
        tacticRowId = rowId;
        tacticItemText = QStringLiteral("2024-01-03 招行");
        room.page->showcontent(QStringLiteral("旧"));
        // Moves the cursor behind "旧" first, so the added text gives "旧新". It is inserted into the
        // document like typing, not loaded as a new note.
        room.page->tacticsEditor->moveCursor(QTextCursor::End);
        room.page->tacticsEditor->insertPlainText(QStringLiteral("新"));

        SteppingPrompts prompts({ScriptedPrompts::ConfirmCall, ScriptedPrompts::MessageCall});
        // The row that presses a stock has status 0, which is never used: the pool of B comes from
        // the cache, so this route is not asked.
        api.setRoute(QStringLiteral("/api/shares/A/pool"), poolStatus,
                     poolStatus == 200 ? json({{"pool_json", samplePool()}}) : QByteArray("{}"));
        api.setRoute(QStringLiteral("/api/follows/A"), 204, QByteArray());
        api.setRoute(QStringLiteral("/api/my/follows"), 200, json({{"items", QJsonArray{share("B")}}}));
        QPushButton *sync = nullptr;
        for (QPushButton *button : room.page->findChildren<QPushButton *>()) {
            if (button->text() == QStringLiteral("同步关注"))
                sync = button;
        }
        QVERIFY(sync);
        QTreeWidgetItem *pressed = stock ? tree->topLevelItem(1)->child(0)->child(0) : tree->topLevelItem(0);
        // Runs while the warning box is open and holds it there until the reply has changed the
        // tree. In the first two rows that means the pressed item is gone before the press handler
        // continues; in the last one A stays and becomes loaded.
        prompts.meanwhile = [&] {
            if (stock) {
                sync->click();
                QTRY_COMPARE(tree->topLevelItemCount(), 1);
            } else if (poolStatus == 404) {
                QTRY_COMPARE(tree->topLevelItemCount(), 1);
            } else {
                QTRY_VERIFY(tree->topLevelItem(0)->data(0, FollowRole::Loaded).toBool());
            }
        };
        std::unique_ptr<DatabaseLock> lock;
        // Taken after the table and the stock row have been written, because the lock would refuse
        // those writes too.
        if (locked) {
            lock = std::make_unique<DatabaseLock>(favDb.databaseName(), favDb);
            QVERIFY(lock->locked);
        }
        // A real click makes the item current before the press is reported. Being current also
        // matters for a share that turns out to be gone, since the user is told of that just for
        // the current item.
        tree->setCurrentItem(pressed);
        emit tree->itemPressed(pressed, 0);
        lock.reset();

        QStringList warnings;
        for (const ScriptedPrompts::Call &call : prompts.calls(ScriptedPrompts::MessageCall)) {
            // A share that has gone brings a message of its own, so the box about the note is
            // picked out by its kind.
            if (call.messageKind == Prompts::Warning)
                warnings << call.text;
        }
        QCOMPARE(warnings.size(), locked ? 1 : 0);
        QCOMPARE(room.page->keptStockNotes.size(), locked ? 1 : 0);
        if (locked)
            QVERIFY2(warnings.first().contains(QStringLiteral("招行")), qPrintable(warnings.first()));
        // The pressed item's own note is shown; a stock goes to the chart.
        QCOMPARE(room.page->tacticsEditor->toPlainText(), stock ? QStringLiteral("n1") : QStringLiteral("摘要"));
        if (stock)
            QCOMPARE(room.main()->code(), QStringLiteral("600000"));
        if (!locked) {
            // Without a box nothing has waited for the 404 yet. Waiting here lets the reply drop A
            // inside this row, while the room and the server still exist.
            QTRY_COMPARE(tree->topLevelItemCount(), 1);
            QVERIFY(room.page->keptStockNotes.isEmpty());
        }
        // The pool item is owned by the room's tree and is deleted with it at the end of this
        // function, so the global must let go of it first.
        tacticPoolItem = nullptr;
        tacticPoolTable.clear();
        tacticRowId = 0;
    }
};

// The classes with Q_OBJECT are defined in this .cpp, so their generated code has to be included
// at the end, where the full class definitions are visible.
KELVANE_TEST(WebApiClientTest)
KELVANE_TEST(FollowPoolsTest)
KELVANE_TEST(FollowTabTest)
#include "tst_followpools.moc"
