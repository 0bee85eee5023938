/*
 * Tests how a strategy pool is shared with a web service, from its JSON document and hash up to
 * share, sync and unshare run through the tree widget. init() gives a test a new tree file, a
 * store with three leaves and a fake server that webApiBaseUrl points to. FavHost loads the tree
 * file, so share attributes have to be written before the host is built, while later changes go
 * onto the item roles. The outcome is then read from the recorded requests, the prompts' texts,
 * the roles and the saved file. cleanup() puts the globals back.
 */
#include "databaselock.h"
#include "debugcapture.h"
#include "fakewebapi.h"
#include "favfixture.h"
#include "favstore.h"
#include "globals.h"
#include "netcomm.h"
#include "scriptedprompts.h"
#include "sharerequest.h"
#include "testmain.h"
#include "webapistate.h"

#include <QCheckBox>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSqlQuery>
#include <QTest>

using namespace FavFixture;

namespace {

// Distinctive on purpose: secretsStayOutOfDebugOutput() searches the debug lines for this text,
// and the request tests expect it after "Bearer ".
const QString kToken = QStringLiteral("tok-Secret-42");
const QColor kPoolColour(0x3e, 0xa6, 0xff); // the dark skins' pool colour

// 根 (id 0) holds 池 (id 1) with three leaves and the empty 空池 (id 2).
// shareAttrs go onto 根.
QByteArray shareTree(const QVariantMap &shareAttrs = QVariantMap())
{
    // Desc goes in after the copy, so a Desc among shareAttrs would be replaced. The golden
    // document relies on these two texts as the folders' notes, and on 空池 having none, which gives
    // it an empty note.
    QVariantMap root = shareAttrs;
    root[QStringLiteral("Desc")] = QStringLiteral("根说明");
    const QVariantMap sub = {{QStringLiteral("Desc"), QStringLiteral("池说明")}};
    return treeXml(pool(0, QStringLiteral("根"),
                        pool(1, QStringLiteral("池"), QByteArray(), sub) + pool(2, QStringLiteral("空池")), root));
}

// The state of a pool that was shared earlier. The id abc leads to the api/shares/abc routes of
// the sync tests, and the old title and summary let a test tell kept values from the server's. It
// holds no dirty mark, so tests that need one set ShareDirtyRole on the item.
QVariantMap sharedAttrs()
{
    return {{QStringLiteral("Shared"), 1},
            {QStringLiteral("ShareId"), QStringLiteral("abc")},
            {QStringLiteral("ShareTitle"), QStringLiteral("旧标题")},
            {QStringLiteral("ShareSummary"), QStringLiteral("旧简介")}};
}

// Fills pool 1, whose rows live in the table Folder1. The leaves differ where the document could
// go wrong: the first has trades and a note with HTML quotes, the second has no date, trades or
// note, and the third has a name with the prefix 对标：, which the golden document shows dropped.
void addLeaves()
{
    addRow(1, {QStringLiteral("600000"), QStringLiteral("浦发银行"), QStringLiteral("2024-05-06"),
               QStringLiteral("2024-05-06"), QStringLiteral("b|2024-05-06 09:31|10.5|100"),
               QStringLiteral("<p>计划 <img src=\"http://x/y.png\"></p>"), 1, {}});
    addRow(1, {QStringLiteral("000001"), QStringLiteral("平安银行"), {}, {}, {}, {}, 2, {}});
    addRow(1, {QStringLiteral("300750"), QStringLiteral("对标：宁德时代"), QStringLiteral("2024-05-07"),
               QStringLiteral("2024-05-07"), {}, QStringLiteral("看量"), 3, {}});
}

// The share dialog answered with these values.
std::function<int(QDialog *)> answerDialog(const QString &title, const QString &summary, bool passwordOn,
                                           const QString &password, int result = QDialog::Accepted)
{
    // The values are captured by copy because the function outlives this call's arguments. The box
    // is set before the text, since switching it off clears the password edit. The title goes in
    // untrimmed, which leaves trimming and the blank check to the code under test.
    return [=](QDialog *dialog) {
        dialog->findChild<QLineEdit *>(QStringLiteral("shareTitleEdit"))->setText(title);
        dialog->findChild<QPlainTextEdit *>(QStringLiteral("shareSummaryEdit"))->setPlainText(summary);
        dialog->findChild<QCheckBox *>(QStringLiteral("sharePasswordBox"))->setChecked(passwordOn);
        dialog->findChild<QLineEdit *>(QStringLiteral("sharePasswordEdit"))->setText(password);
        return result;
    };
}

// A delayMs of 0 answers at once and a positive one holds the reply back, as
// poolDeletedDuringRequest() needs. syncTimesOut() passes -1 for a reply that is not sent.
FakeWebApi::Route reply(int status, const QByteArray &body, int delayMs = 0)
{
    FakeWebApi::Route route;
    route.status = status;
    route.body = body;
    route.delayMs = delayMs;
    return route;
}

// A body that is empty or is no JSON object comes back as an empty object, so a wrong request
// shows up as missing keys in the comparison.
QJsonObject bodyOf(const FakeWebApi::Request &request)
{
    return QJsonDocument::fromJson(request.body).object();
}

// Collects the message boxes alone. Confirm questions are recorded as another kind of call, so a
// test that answers one can still compare this list with the single message it expects.
QStringList messages(const ScriptedPrompts &prompts)
{
    QStringList texts;
    for (const auto &call : prompts.calls(ScriptedPrompts::MessageCall))
        texts << call.text;
    return texts;
}

// Method and path in one string, such as "PUT /api/shares/abc", so that one comparison covers
// both.
QString requestLine(const FakeWebApi::Request &request)
{
    return QString::fromLatin1(request.method) + QLatin1Char(' ') + request.path;
}

} // namespace

// Chooses the pool and runs 同步 or 取消分享 on it.
void syncOrUnshare(FavHost &host, QTreeWidgetItem *pool, bool unshare)
{
    // Both actions take no argument and work on the current item, so it has to be set first. Of
    // the two, unsharing is the one that asks for confirmation, so callers queue an answer
    // beforehand.
    host.tree->setCurrentItem(pool);
    if (unshare)
        host.tree->unsharePool();
    else
        host.tree->syncSharedPool();
}

// Qt Test runs init() and cleanup() around each row of a data-driven test as well as around each
// plain test. Requests, routes and files therefore start anew for a row, and counts such as
// requests().size() cover that row alone.
class PoolShareTest : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        // Both files are removed before the store is opened and the tree written, so no row or
        // share attribute saved by the previous test can reach this one.
        QFile::remove(treeFile());
        QFile::remove(storeFile());
        // The skin has to be one that paints pools in kPoolColour, because the iconIs() checks
        // compare with that colour.
        skinIndex = 1;
        writeTreeFile(shareTree());
        QVERIFY(openStore());
        addLeaves();
        api.reset(new FakeWebApi);
        QVERIFY(api->listen());
        // Read after listen() has succeeded, because the address includes the port the server
        // listens on. It ends in a slash, so paths are appended as "api/t" without a leading one.
        webApiBaseUrl = api->baseUrl();
        loginToken = kToken;
    }
    void cleanup()
    {
        // Qt Test calls this after a failed test too, so the globals are put back either way. The
        // host is a local of the test function and is gone before the database closes. Resetting
        // api is harmless when a test has already done so, as requestFunction() does.
        closeFavDatabase();
        api.reset();
        loginToken.clear();
        webApiBaseUrl.clear();
        skinIndex = 0;
    }

    // The document of a two-level pool, byte for byte, and its hash.
    void poolJsonGolden()
    {
        FavHost host;
        auto *root = find(host.tree, QStringLiteral("根"));
        // QJsonObject keeps its keys sorted and Compact writes no extra white space. That makes
        // the text the same on each run, which a hash over it depends on.
        const QByteArray text = QJsonDocument(Favorites::buildPoolJson(root)).toJson(QJsonDocument::Compact);
        // Leaves come in the order of the tree. Absent values are written as empty strings and an
        // empty pool as an empty children array, so no key is left out. Changing any of this
        // changes the hash below as well.
        const QByteArray golden =
            "{\"root\":{\"children\":[{\"children\":["
            "{\"code\":\"600000\",\"date\":\"2024-05-06\",\"name\":\"浦发银行\",\"node_type\":\"stock\","
            "\"note\":\"<p>计划 <img src=\\\"http://x/y.png\\\"></p>\",\"trades\":\"b|2024-05-06 09:31|10.5|100\"},"
            "{\"code\":\"000001\",\"date\":\"\",\"name\":\"平安银行\",\"node_type\":\"stock\",\"note\":\"\","
            "\"trades\":\"\"},"
            "{\"code\":\"300750\",\"date\":\"2024-05-07\",\"name\":\"宁德时代\",\"node_type\":\"stock\","
            "\"note\":\"看量\",\"trades\":\"\"}],"
            "\"name\":\"池\",\"node_type\":\"folder\",\"note\":\"池说明\"},"
            "{\"children\":[],\"name\":\"空池\",\"node_type\":\"folder\",\"note\":\"\"}],"
            "\"name\":\"根\",\"node_type\":\"folder\",\"note\":\"根说明\"},\"schema_version\":1}";
        // Compared as QString so that a mismatch prints the Chinese text in readable form.
        QCOMPARE(QString::fromUtf8(text), QString::fromUtf8(golden));
        // Computed apart from the program (sha256sum of the text above).
        QCOMPARE(Favorites::poolHash(root),
                 QStringLiteral("5816235c37e0d323c31158b2a83367e42624d41212c64c00590afcfd0eee0462"));
        // A null item gives an empty object, so a caller may pass the result of a failed search.
        QCOMPARE(Favorites::nodeToJson(nullptr), QJsonObject());
    }

    // Same content, same hash; a note, a trade or the order of two children
    // changes it.
    void poolHashFollowsContent()
    {
        FavHost host;
        auto *root = find(host.tree, QStringLiteral("根"));
        auto *sub = find(host.tree, QStringLiteral("池"));
        const QString first = Favorites::poolHash(root);
        // SHA-256 has 256 bits, which written as hex digits of 4 bits each makes 64 characters.
        QCOMPARE(first.size(), 64);
        QCOMPARE(Favorites::poolHash(root), first);

        // Writes to the store behind the tree's back. A hash that changes after it proves that
        // notes and trades are read from the store when the hash is made and are not cached from
        // an earlier call. The value is put between single quotes in the SQL text, so it must hold
        // none itself.
        const auto setColumn = [](const char *column, const QString &value) {
            QSqlQuery query(favDb);
            return query.exec(QStringLiteral("update Folder1 set %1 = '%2' where code = '600000'")
                                  .arg(QLatin1String(column), value));
        };
        QVERIFY(setColumn("plan", QStringLiteral("<p>改</p>")));
        QVERIFY(Favorites::poolHash(root) != first);
        // Putting back the exact note of addLeaves() has to bring back the first hash. It shows
        // that the hash depends on the present content and keeps no trace of the edits in between.
        QVERIFY(setColumn("plan", QStringLiteral("<p>计划 <img src=\"http://x/y.png\"></p>")));
        QCOMPARE(Favorites::poolHash(root), first);
        QVERIFY(setColumn("trades", QStringLiteral("b|2024-05-06 09:31|10.5|200")));
        QVERIFY(Favorites::poolHash(root) != first);
        QVERIFY(setColumn("trades", QStringLiteral("b|2024-05-06 09:31|10.5|100")));

        // Moves the third leaf to second place: 600000, 000001, 300750 becomes 600000, 300750,
        // 000001. The rows in the store stay as they are, so the new hash shows that the order
        // comes from the tree. Taking child 1 out and inserting it at 2 undoes the move.
        QTreeWidgetItem *leaf = sub->takeChild(2);
        sub->insertChild(1, leaf);
        QVERIFY(Favorites::poolHash(root) != first);
        sub->insertChild(2, sub->takeChild(1));
        QCOMPARE(Favorites::poolHash(root), first);
    }

    // The request function on its own: verbs, headers, bodies, replies.
    void requestFunction()
    {
        // The four routes share one path and differ by verb, so a request sent with the wrong verb
        // would meet a status other than the one expected for it.
        api->setRoute(QStringLiteral("api/t"), reply(201, "{\"a\":1}"), "POST");
        api->setRoute(QStringLiteral("api/t"), reply(200, "[1,2]"), "GET");
        api->setRoute(QStringLiteral("api/t"), reply(204, ""), "DELETE");
        api->setRoute(QStringLiteral("api/t"), reply(500, "{\"e\":2}"), "PUT");
        const QString url = webApiBaseUrl + QStringLiteral("api/t");
        const QJsonObject body{{QStringLiteral("k"), QStringLiteral("值")}};

        // Seeded with a key that no reply holds. After the POST the object must equal the reply
        // exactly, which shows that an answer replaces the output and is not merged into it. The
        // status starts at -1 so that a call which leaves it unset is noticed.
        QJsonObject out{{QStringLiteral("kept"), true}};
        int status = -1;
        QString error;
        QVERIFY(sendShareRequest(url, "POST", body, "t1", out, status, error));
        QCOMPARE(status, 201);
        QCOMPARE(out, QJsonObject({{QStringLiteral("a"), 1}}));
        QVERIFY(error.isEmpty());
        const FakeWebApi::Request post = api->lastRequest();
        QCOMPARE(post.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(post.header("Authorization"), QByteArray("Bearer t1"));
        QCOMPARE(post.body, QJsonDocument(body).toJson(QJsonDocument::Compact));

        // A success reply that is no object is no answer and leaves the
        // output alone; no token, no Authorization header; GET carries no body.
        QVERIFY(!sendShareRequest(url, "GET", body, QByteArray(), out, status, error));
        // The route answers 200 with the array [1,2], so the status alone does not make a success.
        // The caller gets this text in place of a network error.
        QCOMPARE(error, QStringLiteral("服务器返回的数据无法识别"));
        // Cleared by hand so that the check for a non-empty error after the PUT cannot be met by
        // this older text.
        error.clear();
        QCOMPARE(out, QJsonObject({{QStringLiteral("a"), 1}}));
        QCOMPARE(api->lastRequest().header("Authorization"), QByteArray());
        QVERIFY(api->lastRequest().body.isEmpty());

        // An empty reply under 204 is a success, unlike the array under 200 above. The empty
        // object passed as body is not sent as "{}": the request has no body at all.
        QVERIFY(sendShareRequest(url, "DELETE", QJsonObject(), "t1", out, status, error));
        QCOMPARE(requestLine(api->lastRequest()), QStringLiteral("DELETE /api/t"));
        QVERIFY(api->lastRequest().body.isEmpty());
        QCOMPARE(status, 204);

        // A failed reply still hands its object over. Callers must therefore go by the returned
        // bool and not by whether the output is filled, a point that syncAfterFailedGet() tests
        // from the caller's side.
        QVERIFY(!sendShareRequest(url, "PUT", body, "t1", out, status, error));
        QCOMPARE(status, 500);
        QCOMPARE(out, QJsonObject({{QStringLiteral("e"), 2}}));
        QVERIFY(!error.isEmpty());

        // Nobody listening: no status.
        error.clear();
        // The port has to be read before the server is destroyed. Afterwards nobody accepts
        // connections on it, so the request fails without an HTTP reply and the status is 0.
        const quint16 port = api->port();
        api.reset();
        QVERIFY(!sendShareRequest(QStringLiteral("http://127.0.0.1:%1/api/t").arg(port), "GET", QJsonObject(), "t1",
                                  out, status, error));
        QCOMPARE(status, 0);
        QVERIFY(!error.isEmpty());
    }

    // Share: the request, the pool's new state, its icon and the tree file.
    void shareMarksPoolShared()
    {
        api->setRoute(QStringLiteral("api/shares"), reply(200, "{\"share_id\":\"abc\"}"), "POST");
        FavHost host;
        ScriptedPrompts prompts;
        auto *root = find(host.tree, QStringLiteral("根"));
        host.tree->setCurrentItem(root);
        // The blanks around the title must be trimmed, "  我的池 " becoming "我的池", while the line
        // break inside the summary has to survive into the request and the role.
        host.tree->onDialog = answerDialog(QStringLiteral("  我的池 "), QStringLiteral("简介\n第二行"), false,
                                           QString());
        host.tree->sharePool();

        QCOMPARE(api->requests().size(), 1);
        const FakeWebApi::Request request = api->lastRequest();
        QCOMPARE(requestLine(request), QStringLiteral("POST /api/shares"));
        QCOMPARE(request.header("Authorization"), QByteArray("Bearer ") + kToken.toUtf8());
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
        const QJsonObject body = bodyOf(request);
        // The keys come sorted from QJsonObject, so the list can be compared as it stands. With
        // the password box off there is no password key, not even an empty one.
        QCOMPARE(body.keys(), QStringList({"pool_hash", "pool_json", "summary", "title"}));
        QCOMPARE(body.value("title").toString(), QStringLiteral("我的池"));
        QCOMPARE(body.value("summary").toString(), QStringLiteral("简介\n第二行"));
        // Document and hash are built again after the share and have to match what was sent. The
        // new share id, title and summary thus have no part in the pool's content, or sharing
        // would itself make the pool look changed.
        QCOMPARE(body.value("pool_json").toObject(), Favorites::buildPoolJson(root));
        QCOMPARE(body.value("pool_hash").toString(), Favorites::poolHash(root));

        QCOMPARE(root->data(0, ShareIdRole).toString(), QStringLiteral("abc"));
        QCOMPARE(root->data(0, ShareTitleRole).toString(), QStringLiteral("我的池"));
        QCOMPARE(root->data(0, ShareSummaryRole).toString(), QStringLiteral("简介\n第二行"));
        QVERIFY(root->data(0, SharedRole).toBool());
        QVERIFY(!root->data(0, ShareDirtyRole).toBool());
        QVERIFY(iconIs(root, QStringLiteral(":/icon/svg/link.svg"), kPoolColour, host.tree->iconSize()));
        // The test does not save the tree itself, so finding the attributes in the file proves
        // that sharePool() wrote them.
        const QByteArray xml = readFile(treeFile());
        QVERIFY(xml.contains("ShareId=\"abc\""));
        QVERIFY(xml.contains("Shared=\"1\""));
        QCOMPARE(messages(prompts),
                 QStringList({"云同步请到网站个人中心关注自己。\n云分享到研习库,请到个人中心打开展示！"}));
        QCOMPARE(prompts.calls(ScriptedPrompts::MessageCall).first().title, QStringLiteral("提示"));
        // The tree is disabled while a request waits, as poolDeletedDuringRequest() checks, and
        // has to be usable again once the answer is in.
        QVERIFY(host.tree->isEnabled());
    }

    // What the server answers decides the share id or the failure.
    void shareReplies_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("shareId"); // empty: not shared
        QTest::addColumn<QString>("message");
        // Three outcomes are told apart: a usable id, a success status without a usable id, and a
        // failure status.
        const QString done = QStringLiteral("云同步请到网站个人中心关注自己。\n云分享到研习库,请到个人中心打开展示！");
        const QString noId = QStringLiteral("分享失败：服务端未返回share_id");
        const QString failed = QStringLiteral("分享失败，请查看权限或者网络。");
        // A whole number is accepted and kept as its decimal text, here "123". The fraction 1.5
        // further down is refused, as are the empty text and dots alone.
        QTest::newRow("number id") << 200 << QByteArray("{\"share_id\":123}") << "123" << done;
        QTest::newRow("201 text id") << 201 << QByteArray("{\"share_id\":\"x9\"}") << "x9" << done;
        QTest::newRow("fraction id") << 200 << QByteArray("{\"share_id\":1.5}") << "" << noId;
        QTest::newRow("empty id") << 200 << QByteArray("{\"share_id\":\"\"}") << "" << noId;
        QTest::newRow("dots alone: no share's id") << 200 << QByteArray("{\"share_id\":\"..\"}") << "" << noId;
        QTest::newRow("no id") << 200 << QByteArray("{}") << "" << noId;
        // A body that is not JSON under status 200 ends in the same message as an object without
        // share_id. The request function's own error text is not shown.
        QTest::newRow("not json") << 200 << QByteArray("ok") << "" << noId;
        // The body holds a good id, yet the status decides first: the pool must not be marked as
        // shared.
        QTest::newRow("500 with id") << 500 << QByteArray("{\"share_id\":\"abc\"}") << "" << failed;
        QTest::newRow("403") << 403 << QByteArray("{}") << "" << failed;
    }
    void shareReplies()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, shareId);
        QFETCH(QString, message);
        api->setRoute(QStringLiteral("api/shares"), reply(status, body), "POST");
        FavHost host;
        ScriptedPrompts prompts;
        auto *root = find(host.tree, QStringLiteral("根"));
        host.tree->setCurrentItem(root);
        host.tree->onDialog = answerDialog(QStringLiteral("标题"), QString(), false, QString());
        host.tree->sharePool();
        // Role, flag and file have to agree. With an empty expected id the item must stay unmarked
        // and the saved tree must not say that it is shared.
        QCOMPARE(root->data(0, ShareIdRole).toString(), shareId);
        QCOMPARE(root->data(0, SharedRole).toBool(), !shareId.isEmpty());
        QCOMPARE(readFile(treeFile()).contains("Shared=\"1\""), !shareId.isEmpty());
        QCOMPARE(messages(prompts), QStringList({message}));
    }

    // Refusals before any request.
    void shareRefusals_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<bool>("token");
        QTest::addColumn<bool>("shared");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("passwordOn");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("message"); // empty: none
        const QString root = QStringLiteral("根");
        // An int and not the enum value, because QTest rows need the exact type of the column they
        // fill.
        const int ok = QDialog::Accepted;
        QTest::newRow("a leaf") << "2024-05-06 浦发银行" << true << false << "t" << false << "" << ok
                                << "请选择策略池进行分享！";
        QTest::newRow("no token") << root << false << false << "t" << false << "" << ok << "请先登录后再分享！";
        QTest::newRow("shared") << root << true << true << "t" << false << "" << ok
                                << "该策略池已分享，可使用同步分享更新。";
        // Cancelling the dialog is no error, so it brings up no message.
        QTest::newRow("cancelled") << root << true << false << "t" << false << "" << int(QDialog::Rejected) << "";
        // Three blanks are trimmed to nothing, so this counts as an empty title although the edit
        // holds text.
        QTest::newRow("blank title") << root << true << false << "   " << false << "" << ok << "标题不能为空";
        QTest::newRow("five characters") << root << true << false << "t" << true << "12345" << ok
                                         << "密码长度必须为6位";
        QTest::newRow("box on, empty") << root << true << false << "t" << true << "" << ok << "密码长度必须为6位";
    }
    void shareRefusals()
    {
        QFETCH(QString, current);
        QFETCH(bool, token);
        QFETCH(bool, shared);
        QFETCH(QString, title);
        QFETCH(bool, passwordOn);
        QFETCH(QString, password);
        QFETCH(int, result);
        QFETCH(QString, message);
        // Has to come before the host is built, because the host reads the share attributes from
        // the file while loading.
        if (shared)
            writeTreeFile(shareTree(sharedAttrs()));
        if (!token)
            loginToken.clear();
        FavHost host;
        ScriptedPrompts prompts;
        host.tree->setCurrentItem(find(host.tree, current));
        host.tree->onDialog = answerDialog(title, QString(), passwordOn, password, result);
        host.tree->sharePool();
        // The fake server records what reaches it, so an empty list shows that the refusal came
        // before the network was used.
        QCOMPARE(api->requests().size(), 0);
        QCOMPARE(messages(prompts), message.isEmpty() ? QStringList() : QStringList({message}));
    }

    // The password box and edit as the user sees them; a set password goes
    // into the body and nowhere else.
    void sharePassword()
    {
        api->setRoute(QStringLiteral("api/shares"), reply(200, "{\"share_id\":\"p1\"}"), "POST");
        FavHost host;
        ScriptedPrompts prompts;
        host.tree->setCurrentItem(find(host.tree, QStringLiteral("根")));
        // The handler has to return an int, so QVERIFY, which leaves a function without a value,
        // cannot be used in it. A wrong state rejects the dialog instead. That sends no request,
        // and the count of 1 after sharePool() then fails.
        host.tree->onDialog = [](QDialog *dialog) {
            auto *box = dialog->findChild<QCheckBox *>(QStringLiteral("sharePasswordBox"));
            auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("sharePasswordEdit"));
            if (dialog->windowTitle() != QStringLiteral("分享策略池") || box->isChecked() || edit->isEnabled()
                || edit->echoMode() != QLineEdit::Password || edit->maxLength() != 6)
                return int(QDialog::Rejected);
            box->setChecked(true);
            if (!edit->isEnabled())
                return int(QDialog::Rejected);
            // Puts something into the edit so that there is text for the unchecking to clear.
            edit->setText(QStringLiteral("ab12"));
            box->setChecked(false); // unchecking clears
            if (edit->isEnabled() || !edit->text().isEmpty())
                return int(QDialog::Rejected);
            box->setChecked(true);
            // Two Chinese and four Latin characters make six, although they take 10 bytes in
            // UTF-8. The password therefore passes only if its length is counted in characters.
            edit->setText(QStringLiteral("秘密pw12"));
            return int(QDialog::Accepted);
        };
        host.tree->sharePool();
        QCOMPARE(api->requests().size(), 1);
        QCOMPARE(bodyOf(api->lastRequest()).value("password").toString(), QStringLiteral("秘密pw12"));
        QVERIFY(!readFile(treeFile()).contains("pw12"));
    }

    // Sync: GET, then PUT with the server's title and summary; the pool is
    // in step again.
    void syncBringsPoolInStep()
    {
        writeTreeFile(shareTree(sharedAttrs()));
        // The server's title and summary differ from the stored ones, so the checks can tell which
        // were used. The key "extra" must not be passed on in the PUT.
        api->setRoute(QStringLiteral("api/shares/abc"),
                      reply(200, "{\"title\":\"服务端标题\",\"summary\":\"服务端简介\",\"extra\":1}"), "GET");
        api->setRoute(QStringLiteral("api/shares/abc"), reply(200, "{}"), "PUT");
        FavHost host;
        ScriptedPrompts prompts;
        auto *root = find(host.tree, QStringLiteral("根"));
        // Marked as changed by hand, so that the mark being gone afterwards is the work of the
        // sync.
        root->setData(0, ShareDirtyRole, true);
        host.tree->setCurrentItem(root);
        host.tree->syncSharedPool();

        const QList<FakeWebApi::Request> sent = api->requests();
        QCOMPARE(sent.size(), 2);
        QCOMPARE(requestLine(sent.at(0)), QStringLiteral("GET /api/shares/abc"));
        QCOMPARE(requestLine(sent.at(1)), QStringLiteral("PUT /api/shares/abc"));
        QCOMPARE(sent.at(1).header("Authorization"), QByteArray("Bearer ") + kToken.toUtf8());
        const QJsonObject body = bodyOf(sent.at(1));
        QCOMPARE(body.keys(), QStringList({"pool_hash", "pool_json", "summary", "title"}));
        // The server's title replaces the local 旧标题 both in the PUT and in the saved file, so a
        // title edited on the website is not overwritten by a sync.
        QCOMPARE(body.value("title").toString(), QStringLiteral("服务端标题"));
        QCOMPARE(body.value("pool_hash").toString(), Favorites::poolHash(root));
        QVERIFY(!root->data(0, ShareDirtyRole).toBool());
        QCOMPARE(root->data(0, ShareSummaryRole).toString(), QStringLiteral("服务端简介"));
        QVERIFY(readFile(treeFile()).contains("ShareTitle=\"服务端标题\""));
        QCOMPARE(messages(prompts), QStringList({"同步成功"}));
    }

    // A failed GET sends the PUT without title and summary.
    void syncAfterFailedGet()
    {
        writeTreeFile(shareTree(sharedAttrs()));
        // The failed reply carries a title on purpose. sendShareRequest() hands over the object of
        // a failed reply too, so the sync must look at the result before it takes a title from it.
        api->setRoute(QStringLiteral("api/shares/abc"), reply(500, "{\"title\":\"x\"}"), "GET");
        api->setRoute(QStringLiteral("api/shares/abc"), reply(200, "{}"), "PUT");
        FavHost host;
        ScriptedPrompts prompts;
        auto *root = find(host.tree, QStringLiteral("根"));
        host.tree->setCurrentItem(root);
        host.tree->syncSharedPool();
        // The last request is the PUT. Leaving the two keys out, instead of sending the old local
        // texts, means the sync makes no statement about title and summary.
        QCOMPARE(bodyOf(api->lastRequest()).keys(), QStringList({"pool_hash", "pool_json"}));
        QCOMPARE(root->data(0, ShareTitleRole).toString(), QStringLiteral("旧标题"));
        QCOMPARE(messages(prompts), QStringList({"同步成功"}));
    }

    // Answers to sync and unshare: a share that is gone clears the local
    // state (title and summary stay); other failures change nothing.
    void syncAndUnshareAnswers_data()
    {
        QTest::addColumn<bool>("unshare");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("cleared");
        QTest::addColumn<QString>("message");
        // 404 and 410 both mean that the share is gone. Sync and unshare then clear the same local
        // state, but their messages differ, since after a sync the user is told that the pool can
        // be shared again.
        QTest::newRow("sync PUT 404") << false << 404 << true << "分享已失效，已解除本地分享状态，可重新分享。";
        QTest::newRow("sync PUT 410") << false << 410 << true << "分享已失效，已解除本地分享状态，可重新分享。";
        QTest::newRow("sync PUT 500") << false << 500 << false << "同步失败，请查看权限或者网络。";
        QTest::newRow("unshare 200") << true << 200 << true << "已取消分享";
        QTest::newRow("unshare 410") << true << 410 << true << "分享已失效，已解除本地分享状态。";
        QTest::newRow("unshare 404") << true << 404 << true << "分享已失效，已解除本地分享状态。";
        QTest::newRow("unshare 500") << true << 500 << false << "取消分享失败，请查看权限或者网络。";
    }
    void syncAndUnshareAnswers()
    {
        QFETCH(bool, unshare);
        QFETCH(int, status);
        QFETCH(bool, cleared);
        QFETCH(QString, message);
        writeTreeFile(shareTree(sharedAttrs()));
        // The GET succeeds with an empty object, so the status under test is met at the PUT. An
        // unshare sends its DELETE without a GET.
        api->setRoute(QStringLiteral("api/shares/abc"), reply(200, "{}"), "GET");
        api->setRoute(QStringLiteral("api/shares/abc"), reply(status, "{}"), unshare ? "DELETE" : "PUT");
        FavHost host;
        ScriptedPrompts prompts;
        // Queued for sync rows as well, where no question is asked and the answer stays unused.
        prompts.queueConfirm(true);
        auto *root = find(host.tree, QStringLiteral("根"));
        const QByteArray before = readFile(treeFile());
        syncOrUnshare(host, root, unshare);

        QCOMPARE(requestLine(api->lastRequest()),
                 QStringLiteral("%1 /api/shares/abc").arg(unshare ? "DELETE" : "PUT"));
        QCOMPARE(messages(prompts), QStringList({message}));
        QCOMPARE(root->data(0, SharedRole).toBool(), !cleared);
        QCOMPARE(root->data(0, ShareIdRole).toString(), cleared ? QString() : QStringLiteral("abc"));
        QCOMPARE(root->data(0, ShareTitleRole).toString(), QStringLiteral("旧标题"));
        QCOMPARE(root->data(0, ShareSummaryRole).toString(), QStringLiteral("旧简介"));
        const QByteArray xml = readFile(treeFile());
        if (cleared) {
            // The flag is written as 0, while the id attribute is left out altogether. The title
            // and summary roles were checked above and keep their old texts.
            QVERIFY(xml.contains("Shared=\"0\""));
            QVERIFY(!xml.contains("ShareId"));
            QVERIFY(iconIs(root, QStringLiteral(":/icon/svg/folder-plus.svg"), kPoolColour, host.tree->iconSize()));
        } else {
            // After a failure the file must be the same byte for byte, which also rules out a save
            // that changes nothing but the layout.
            QCOMPARE(xml, before);
        }
    }

    // A portal's login page or a cut-off reply under status 200 is no
    // answer: sync and unshare fail in their own words and nothing stored
    // changes.
    void unreadableAnswersChangeNothing_data()
    {
        QTest::addColumn<bool>("unshare");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        const QByteArray html("text/html; charset=utf-8");
        const QByteArray portal("<html><head><title>Wi-Fi</title></head><body><form>login</form></body></html>");
        // Ends in the middle of a key, so it cannot be parsed although its title is complete. That
        // title must not be taken over.
        const QByteArray cut("{\"title\":\"服务端标题\",\"summ");
        const QString syncFailed = QStringLiteral("同步失败，请查看权限或者网络。");
        const QString unshareFailed = QStringLiteral("取消分享失败，请查看权限或者网络。");
        QTest::newRow("sync, portal page") << false << html << portal << syncFailed;
        QTest::newRow("sync, cut JSON") << false << QByteArray("application/json") << cut << syncFailed;
        QTest::newRow("unshare, portal page") << true << html << portal << unshareFailed;
        QTest::newRow("unshare, cut JSON") << true << QByteArray("application/json") << cut << unshareFailed;
    }
    void unreadableAnswersChangeNothing()
    {
        QFETCH(bool, unshare);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        writeTreeFile(shareTree(sharedAttrs()));
        FakeWebApi::Route answer = reply(200, body);
        answer.contentType = contentType;
        // Set without a verb, the route answers GET, PUT and DELETE on this path alike, so both
        // requests of a sync get the unreadable body.
        api->setRoute(QStringLiteral("api/shares/abc"), answer);
        FavHost host;
        ScriptedPrompts prompts;
        prompts.queueConfirm(true);
        auto *root = find(host.tree, QStringLiteral("根"));
        // A sync that failed must leave this mark standing, or the pool would look up to date
        // while the server still has the older content.
        root->setData(0, ShareDirtyRole, true);
        const QByteArray before = readFile(treeFile());
        syncOrUnshare(host, root, unshare);

        QStringList sent;
        for (const FakeWebApi::Request &r : api->requests())
            sent << requestLine(r);
        // An unreadable GET does not stop the sync; it counts as a failed GET and the PUT still
        // goes out. It is the unreadable answer to the PUT that fails the sync.
        QCOMPARE(sent, unshare ? QStringList{"DELETE /api/shares/abc"}
                               : QStringList({"GET /api/shares/abc", "PUT /api/shares/abc"}));
        QCOMPARE(messages(prompts), QStringList({message}));
        QVERIFY(root->data(0, SharedRole).toBool());
        QVERIFY(root->data(0, ShareDirtyRole).toBool());
        QCOMPARE(root->data(0, ShareIdRole).toString(), QStringLiteral("abc"));
        QCOMPARE(root->data(0, ShareTitleRole).toString(), QStringLiteral("旧标题"));
        QCOMPARE(root->data(0, ShareSummaryRole).toString(), QStringLiteral("旧简介"));
        QCOMPARE(readFile(treeFile()), before);
        QVERIFY(host.tree->isEnabled());
    }

    // Sync and unshare refuse before any request.
    void syncAndUnshareRefusals()
    {
        FavHost host;
        ScriptedPrompts prompts;
        host.tree->setCurrentItem(find(host.tree, QStringLiteral("根"))); // not shared
        host.tree->syncSharedPool();
        host.tree->unsharePool();
        // From here on 根 is both unshared and without a login, and the expected messages ask for
        // the login. The token is thus checked before the share state.
        loginToken.clear();
        host.tree->syncSharedPool();
        host.tree->unsharePool();
        // A leaf is chosen while the token is still empty, and the messages ask for a pool. The
        // kind of item is therefore checked before the login, which gives the order pool, login,
        // share state.
        host.tree->setCurrentItem(find(host.tree, QStringLiteral("2024-05-06 浦发银行")));
        host.tree->syncSharedPool();
        host.tree->unsharePool();
        QCOMPARE(messages(prompts),
                 QStringList({"该策略池未分享", "该策略池未分享", "请先登录后再同步！", "请先登录后再操作！",
                              "请选择策略池进行同步！", "请选择策略池进行取消分享！"}));

        // Unshare answered No sends nothing.
        loginToken = kToken;
        host.tree->setCurrentItem(find(host.tree, QStringLiteral("根")));
        // The id alone is set and the shared flag is not, yet unsharePool() gets as far as its
        // question. The id is what makes it treat the pool as shared.
        find(host.tree, QStringLiteral("根"))->setData(0, ShareIdRole, QStringLiteral("abc"));
        prompts.queueConfirm(false);
        host.tree->unsharePool();
        QCOMPARE(prompts.calls(ScriptedPrompts::ConfirmCall).size(), 1);
        QCOMPARE(prompts.calls(ScriptedPrompts::ConfirmCall).first().title, QStringLiteral("取消分享"));
        QCOMPARE(prompts.calls(ScriptedPrompts::ConfirmCall).first().text, QStringLiteral("确认取消分享？"));
        QCOMPARE(api->requests().size(), 0);
    }

    // The pool sent carries every stock's note and trades: while the store
    // cannot be read (another program holds it) a share or a sync sends no
    // pool, says why and leaves the pool as it was; once it can, it goes.
    void poolsWhoseStocksCannotBeReadAreNotSent_data()
    {
        QTest::addColumn<bool>("sync");
        QTest::addColumn<bool>("locked");
        QTest::newRow("share, store locked") << false << true;
        QTest::newRow("share, store readable") << false << false;
        QTest::newRow("sync, store locked") << true << true;
        QTest::newRow("sync, store readable") << true << false;
    }
    void poolsWhoseStocksCannotBeReadAreNotSent()
    {
        QFETCH(bool, sync);
        QFETCH(bool, locked);
        if (sync)
            writeTreeFile(shareTree(sharedAttrs()));
        api->setRoute(QStringLiteral("api/shares"), reply(200, "{\"share_id\":\"abc\"}"), "POST");
        api->setRoute(QStringLiteral("api/shares/abc"), reply(200, "{}"), "GET");
        api->setRoute(QStringLiteral("api/shares/abc"), reply(200, "{}"), "PUT");
        FavHost host;
        ScriptedPrompts prompts;
        auto *root = find(host.tree, QStringLiteral("根"));
        // The mark starts equal to sync, as the shared flag does through the tree file. The checks
        // at the end can then compare both with the same variable.
        root->setData(0, ShareDirtyRole, sync);
        host.tree->setCurrentItem(root);
        host.tree->onDialog = answerDialog(QStringLiteral("我的池"), QString(), false, QString());
        const QByteArray before = readFile(treeFile());
        std::unique_ptr<DatabaseLock> lock;
        if (locked) {
            // Holds the store from outside through the file's name. The result is verified,
            // because without the lock the row would test the readable case under the wrong name.
            lock = std::make_unique<DatabaseLock>(favDb.databaseName(), favDb);
            QVERIFY(lock->locked);
        }
        if (sync)
            host.tree->syncSharedPool();
        else
            host.tree->sharePool();
        // The lock is needed for the one call under test and is given up before the results are
        // examined.
        lock.reset();
        const QString sending = sync ? QStringLiteral("PUT /api/shares/abc") : QStringLiteral("POST /api/shares");
        QStringList sent;
        for (const FakeWebApi::Request &request : api->requests())
            sent << requestLine(request);
        if (!locked) {
            QVERIFY2(sent.contains(sending), qPrintable(sent.join(", ")));
            // Walks from the root to its first child 池 and on to that pool's first child, the
            // stock 600000. Its trades come from the store, so finding them shows that the store
            // was really read.
            const QJsonObject stock = bodyOf(api->lastRequest())
                                          .value("pool_json").toObject().value("root").toObject()
                                          .value("children").toArray().at(0).toObject()
                                          .value("children").toArray().at(0).toObject();
            QCOMPARE(stock.value("trades").toString(), QStringLiteral("b|2024-05-06 09:31|10.5|100"));
            return;
        }
        // Compares with the sending request alone, because a sync may have asked for the title
        // with its GET before the store was needed.
        QVERIFY2(!sent.contains(sending), qPrintable(sent.join(", ")));
        QCOMPARE(messages(prompts).size(), 1);
        QVERIFY2(messages(prompts).first().contains(QStringLiteral("无法读取")), qPrintable(messages(prompts).first()));
        // An unshared pool stays unshared after the refused share, and a shared one keeps both its
        // flag and its dirty mark, so the sync can be repeated later.
        QCOMPARE(root->data(0, SharedRole).toBool(), sync);
        QCOMPARE(root->data(0, ShareDirtyRole).toBool(), sync);
        QCOMPARE(readFile(treeFile()), before);
    }

    // The share id is one path segment of "api/shares/<id>" in every
    // request; an id of dots alone names no share and sends nothing.
    void shareIdIsOnePathSegment_data()
    {
        QTest::addColumn<bool>("unshare");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QByteArray>("target"); // of the first request; empty: none sent
        QTest::newRow("sync, a plain id") << false << "abc" << QByteArray("/api/shares/abc");
        // The slashes become %2F, so the id "1/../x" stays a single segment and cannot climb to
        // another path. The dots may stay, because beside other characters in one segment they
        // have no special meaning.
        QTest::newRow("sync, slashes and dots") << false << "1/../x" << QByteArray("/api/shares/1%2F..%2Fx");
        QTest::newRow("unshare, slashes and dots") << true << "1/../x" << QByteArray("/api/shares/1%2F..%2Fx");
        // Left as they are, ? and # would begin a query and a fragment and cut the id down to "a".
        QTest::newRow("unshare, query and fragment") << true << "a?b#c" << QByteArray("/api/shares/a%3Fb%23c");
        QTest::newRow("unshare, dots alone") << true << ".." << QByteArray();
    }
    void shareIdIsOnePathSegment()
    {
        QFETCH(bool, unshare);
        QFETCH(QString, id);
        QFETCH(QByteArray, target);
        writeTreeFile(shareTree(sharedAttrs()));
        FavHost host;
        ScriptedPrompts prompts;
        prompts.queueConfirm(true);
        auto *root = find(host.tree, QStringLiteral("根"));
        root->setData(0, ShareIdRole, id);
        syncOrUnshare(host, root, unshare);
        if (target.isEmpty()) {
            // Gives a request sent late by the event loop time to arrive, since an empty list
            // straight after the call would prove little.
            QTest::qWait(50);
            QVERIFY(api->requests().isEmpty());
            QCOMPARE(messages(prompts), QStringList{QStringLiteral("该策略池未分享")});
        } else {
            QVERIFY(!api->requests().isEmpty());
            // The first request is the GET for a sync and the DELETE for an unshare. No route is
            // set, as the address is all that counts here and not the answer.
            QCOMPARE(api->requests().first().target, target);
        }
    }

    // A server that never answers: the time-out fails the sync, and the tree
    // takes input again.
    void syncTimesOut()
    {
        writeTreeFile(shareTree(sharedAttrs()));
        // The GET is answered normally, so it is the PUT carrying the pool that runs into the
        // time-out.
        api->setRoute(QStringLiteral("api/shares/abc"), reply(200, "{}"), "GET");
        api->setRoute(QStringLiteral("api/shares/abc"), reply(200, "{}", -1), "PUT");
        FavHost host;
        ScriptedPrompts prompts;
        auto *root = find(host.tree, QStringLiteral("根"));
        root->setData(0, ShareDirtyRole, true);
        host.tree->setCurrentItem(root);
        host.tree->shareRequestTimeoutMs = 300;
        QElapsedTimer clock;
        clock.start();
        host.tree->syncSharedPool();
        // The limit lies far above the 300 ms time-out, to allow for a slow machine, but still
        // ends the test in failure if the shortened time-out is not used.
        QVERIFY(clock.elapsed() < 5000);
        QCOMPARE(messages(prompts), QStringList({"同步失败，请查看权限或者网络。"}));
        QVERIFY(root->data(0, ShareDirtyRole).toBool());
        QVERIFY(host.tree->isEnabled());
    }

    // A stock added under a shared pool shows the synchronize icon until
    // the next successful sync.
    void changedPoolShowsSynchronizeIcon()
    {
        writeTreeFile(shareTree(sharedAttrs()));
        api->setRoute(QStringLiteral("api/shares/abc"), reply(200, "{}"));
        FavHost host;
        ScriptedPrompts prompts;
        // Lets events queued while the host was built run before the first icon is compared.
        QCoreApplication::processEvents();
        auto *root = find(host.tree, QStringLiteral("根"));
        auto *sub = find(host.tree, QStringLiteral("池"));
        const QSize size = host.tree->iconSize();
        QVERIFY(iconIs(root, QStringLiteral(":/icon/svg/link.svg"), kPoolColour, size));

        host.tree->checkself(sub, 0);
        // addPendingStock() takes no arguments. It reads the stock from these globals, which is
        // why they are filled after the pool has been chosen and before the call.
        tacticCode = QStringLiteral("600008");
        tacticName = QStringLiteral("停牌银行");
        tacticDate = QStringLiteral("2024-05-09");
        tacticNote.clear();
        QVERIFY(host.tree->addPendingStock());
        // The mark is asked for on 池, which is not shared itself, and has to show on the shared
        // pool above it. 根 gets the synchronize icon while 池 keeps its folder icon.
        host.tree->markShareDirty(sub);
        QVERIFY(iconIs(root, QStringLiteral(":/icon/svg/synchronize.svg"), kPoolColour, size));
        QVERIFY(iconIs(sub, QStringLiteral(":/icon/svg/folder-plus.svg"), kPoolColour, size));

        host.tree->setCurrentItem(root);
        host.tree->syncSharedPool();
        QCOMPARE(messages(prompts), QStringList({"同步成功"}));
        QVERIFY(iconIs(root, QStringLiteral(":/icon/svg/link.svg"), kPoolColour, size));
        const QJsonArray leaves = bodyOf(api->lastRequest())
                                      .value("pool_json").toObject()
                                      .value("root").toObject()
                                      .value("children").toArray()
                                      .first().toObject()
                                      .value("children").toArray();
        // The new stock is the last leaf of 池, after the three from addLeaves(), so the pool sent
        // was built from the tree as it is now.
        QCOMPARE(leaves.last().toObject().value("code").toString(), QStringLiteral("600008"));
    }

    // The pool goes while its share request waits: the tree takes no input
    // meanwhile, the answer writes nothing, and the tree file stays what
    // the deletion saved.
    void poolDeletedDuringRequest()
    {
        // The delay of 150 ms keeps sharePool() waiting, so the deletion happens between the
        // request and its answer.
        api->setRoute(QStringLiteral("api/shares"), reply(200, "{\"share_id\":\"late\"}", 150), "POST");
        FavHost host;
        ScriptedPrompts prompts;
        host.tree->setCurrentItem(find(host.tree, QStringLiteral("根")));
        host.tree->onDialog = answerDialog(QStringLiteral("标题"), QString(), false, QString());
        bool disabledWhileWaiting = false;
        QByteArray savedByDelete;
        // Runs inside sharePool(), once the server has the request. The enabled state is read
        // first, before the deletion can affect it. A QVERIFY that fails here leaves the lambda
        // alone and not the test, so savedByDelete would stay empty and be caught by the check on
        // it further down.
        connect(api.get(), &FakeWebApi::requestReceived, host.tree, [&] {
            disabledWhileWaiting = !host.tree->isEnabled();
            // Deleting the item takes it out of the tree and leaves pointers to it dangling. When
            // the answer arrives, the share has to notice this before it writes roles or an icon.
            delete find(host.tree, QStringLiteral("根"));
            QVERIFY(host.tree->saveTree());
            savedByDelete = readFile(treeFile());
        });
        host.tree->sharePool();

        QVERIFY(disabledWhileWaiting);
        QVERIFY(host.tree->isEnabled());
        QCOMPARE(host.tree->topLevelItemCount(), 0);
        QVERIFY(!savedByDelete.isEmpty());
        QCOMPARE(readFile(treeFile()), savedByDelete);
        QVERIFY(!savedByDelete.contains("late"));
        // The server did accept the share, so the user gets the usual success message although
        // there is no local pool left to mark.
        QCOMPARE(messages(prompts),
                 QStringList({"云同步请到网站个人中心关注自己。\n云分享到研习库,请到个人中心打开展示！"}));
    }

    // No debug line holds the password, the token or the header.
    void secretsStayOutOfDebugOutput()
    {
        api->setRoute(QStringLiteral("api/shares"), reply(500, "{\"error\":\"x\"}"), "POST");
        writeTreeFile(shareTree());
        FavHost host;
        ScriptedPrompts prompts;
        DebugCapture debug;
        host.tree->setCurrentItem(find(host.tree, QStringLiteral("根")));
        // Six characters long, so it passes the length check and really goes into the request.
        host.tree->onDialog = answerDialog(QStringLiteral("标题"), QString(), true, QStringLiteral("Pw9x7q"));
        host.tree->sharePool();
        // Replaces the failing route. The pool is still unshared after the 500, so the second
        // share is not refused and leaves the id abc for the calls that follow.
        api->setRoute(QStringLiteral("api/shares"), reply(200, "{\"share_id\":\"abc\"}"), "POST");
        host.tree->sharePool();
        api->setRoute(QStringLiteral("api/shares/abc"), reply(503, "{}"));
        host.tree->syncSharedPool();
        prompts.queueConfirm(true);
        host.tree->unsharePool();
        // Two POSTs, then the GET and the PUT of the sync, then the DELETE. The sync and the
        // unshare meet status 503, which leaves the pool shared, so the unshare still has an id to
        // send.
        QCOMPARE(api->requests().size(), 5);
        // The password must really have been sent, or its absence from the debug lines would prove
        // nothing.
        QVERIFY(bodyOf(api->requests().first()).contains("password"));
        QVERIFY(!debug.lines().isEmpty()); // the failures were written
        for (const QString &line : debug.lines()) {
            QVERIFY2(!line.contains(QStringLiteral("Pw9x7q")), qPrintable(line));
            QVERIFY2(!line.contains(kToken), qPrintable(line));
            QVERIFY2(!line.contains(QStringLiteral("Bearer")), qPrintable(line));
        }
    }

private:
    // Made anew by init() and dropped by cleanup(), or earlier by a test that needs a dead server.
    // After such a reset it is null and must not be used.
    std::unique_ptr<FakeWebApi> api;
};

KELVANE_TEST(PoolShareTest)

#include "tst_poolshare.moc"
