#include "testmain.h"

#include "debugcapture.h"
#include "globals.h"
#include "httpdownload.h"
#include "loginharness.h"
#include "mainwindow.h"
#include "processlauncher.h"
#include "progresswindow.h"
#include "serverendpoints.h"
#include "stockdbfixture.h"
#include "stocksqlmng.h"
#include "stocktable.h"
#include "testpki.h"
#include "webapistate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QReadLocker>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCodec>
#include <QUrlQuery>

#include <memory>

namespace {

bool hasMessage(const ScriptedPrompts &prompts, const QString &title, const QString &textPart)
{
    for (const auto &c : prompts.calls(ScriptedPrompts::MessageCall)) {
        if (c.title == title && c.text.contains(textPart))
            return true;
    }
    return false;
}

// The icon the first message with the title and text part was shown with.
Prompts::MessageKind kindOf(const ScriptedPrompts &prompts, const QString &title, const QString &textPart)
{
    for (const auto &c : prompts.calls(ScriptedPrompts::MessageCall)) {
        if (c.title == title && c.text.contains(textPart))
            return c.messageKind;
    }
    return Prompts::Critical;
}

QString stockName(const QString &dbPath, const QString &code)
{
    QString name;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("info_probe"));
        db.setDatabaseName(dbPath);
        if (db.open()) {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("SELECT name FROM stockinfo WHERE code = ?"));
            q.addBindValue(code);
            if (q.exec() && q.next())
                name = q.value(0).toString();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("info_probe"));
    return name;
}

QByteArray codeList(const QStringList &codes)
{
    QJsonArray list;
    for (const QString &code : codes)
        list.append(QJsonObject{{"code", code}, {"name", QString(QStringLiteral("新") + code)}, {"py", "X"}});
    return QJsonDocument(list).toJson(QJsonDocument::Compact);
}

struct Texts
{
    QString nvt1, nvt2, nvt3;
};

Texts textsOf(const QString &code)
{
    QReadLocker lock(&stockTableLock);
    const auto it = stockMap.find(code);
    if (it == stockMap.end())
        return {};
    return {it->second.nvt1arrs, it->second.nvt2arrs, it->second.nvt3arrs};
}

} // namespace

// The stock-information refresh and the market-code clean-up.
class StockInfoRefreshTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<LoginHarness> h;

private slots:
    void init()
    {
        h = std::make_unique<LoginHarness>();
        QVERIFY(h->build());
    }
    void cleanup() { h.reset(); }

    // Names first, then the ex-rights data from the fixed start date, then
    // one summary; a second start meanwhile only says it is running.
    void refreshRunsBothTasksOnce()
    {
        h->api.setRoute("api/getlist", 200, codeList({"600000", "000001"}));
        MainWindow &w = h->window();
        w.startStockInfoRefreshWorkflow();
        QVERIFY(w.isStockInfoRunning());
        QCOMPARE(w.progress()->windowTitle(), QStringLiteral("更新股票基础信息"));
        w.startStockInfoRefreshWorkflow();
        QVERIFY(hasMessage(h->prompts, "更新股票基础信息", "任务正在执行中，请稍候。"));
        QVERIFY(QTest::qWaitFor([&] { return !w.isStockInfoRunning(); }, 15000));
        QVERIFY(hasMessage(h->prompts, "更新股票基础信息", "股票名称更新：2/2\n权息新增：0，覆盖更新：0\n股本新增：0，覆盖更新：0"));
        const auto adjust = h->api.requestsTo("api/adjust-data");
        QVERIFY(!adjust.isEmpty());
        QCOMPARE(QUrlQuery(QString::fromLatin1(adjust.last().query)).queryItemValue("start_date"),
                 QStringLiteral("2026-05-01"));
        QCOMPARE(h->api.requestsTo("api/getlist").size(), 1);
        QVERIFY(!w.progress()->isVisible());
    }

    // Any failed step ends the refresh with its reason; the next start runs.
    void failedStepEndsTheRefresh_data()
    {
        QTest::addColumn<int>("namesStatus");
        QTest::addColumn<int>("rightsStatus");
        QTest::addColumn<bool>("refuseRights");
        QTest::addColumn<QString>("reason");
        QTest::newRow("names request") << 500 << 200 << false << "股票名称与简码获取失败";
        QTest::newRow("ex-rights request") << 200 << 500 << false << "权息与股本数据获取失败";
        QTest::newRow("ex-rights rolled back") << 200 << 200 << true << "权息与股本数据写入失败";
    }
    void failedStepEndsTheRefresh()
    {
        QFETCH(int, namesStatus);
        QFETCH(int, rightsStatus);
        QFETCH(bool, refuseRights);
        QFETCH(QString, reason);
        MainWindow &w = h->window();
        h->api.setRoute("api/getlist", namesStatus, codeList({"600000"}));
        h->api.setRoute("api/adjust-data", rightsStatus,
                        R"({"adjust_data":{"x":[{"code":"600000","drexDate":"20240105","fenhong":1}]}})");
        if (refuseRights) {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("refuse"));
            db.setDatabaseName(h->dbPath);
            QVERIFY(db.open());
            QVERIFY(QSqlQuery(db).exec(QStringLiteral(
                "CREATE TRIGGER refuse_row BEFORE INSERT ON XDXR_DATA BEGIN SELECT RAISE(ABORT, 'refused'); END")));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("refuse"));
        w.startStockInfoRefreshWorkflow();
        QVERIFY(QTest::qWaitFor([&] { return !w.isStockInfoRunning(); }, 15000));
        QVERIFY(hasMessage(h->prompts, "更新股票基础信息", reason));
        QVERIFY(!hasMessage(h->prompts, "更新股票基础信息", "股票名称更新："));
        QVERIFY(!w.progress()->isVisible());
        w.startStockInfoRefreshWorkflow();
        QVERIFY(w.isStockInfoRunning());
        QVERIFY(!hasMessage(h->prompts, "更新股票基础信息", "任务正在执行中"));
    }

    // The list must name at least half of the table's nine named stocks,
    // each counted once, as the renaming reads the codes.
    void cleanUpRefusesABrokenList_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("empty list") << QByteArray("[]");
        QTest::newRow("failed request") << QByteArray();
        QTest::newRow("far fewer codes than stocks") << codeList({"600000"});
        QTest::newRow("one code repeated") << codeList(QVector<QString>(9, QStringLiteral("600000")).toList());
        QTest::newRow("one code, prefixed and padded")
            << codeList({"SH600000", "sh600000", "600000 ", " 600000", "SH600000 ", "600000", "Sh600000"});
        QTest::newRow("prefixes of the other market")
            << codeList({"SH000001", "SH300750", "SH002009", "SH300011", "SZ600000", "SZ600008", "SH000006"});
    }
    void cleanUpRefusesABrokenList()
    {
        QFETCH(QByteArray, reply);
        if (reply.isEmpty())
            h->api.setRoute("api/getlist", 500, "{}");
        else
            h->api.setRoute("api/getlist", 200, reply);
        MainWindow &w = h->window();
        w.clearstock();
        QVERIFY(hasMessage(h->prompts, "提示", "未做清理"));
        QCOMPARE(stockName(h->dbPath, "000001"), QStringLiteral("平安银行"));
        QCOMPARE(stockName(h->dbPath, "600000"), QStringLiteral("浦发银行"));
        QVERIFY(w.willSaveStockTableOnClose());
        QVERIFY(!w.isShutDown());
    }

    // A whole list renames by code, drops what it lacks, and closes the
    // window without writing the old names back; codes with a market prefix
    // or blanks around them are the same codes.
    void cleanUpRenamesAndCloses_data()
    {
        QTest::addColumn<QStringList>("codes");
        QTest::newRow("plain codes")
            << QStringList{"600000", "000001", "300750", "688001", "600005", "000006", "002009", "300011"};
        QTest::newRow("prefixed and padded codes")
            << QStringList{"SH600000", "000001 ", "sz300750", " SH688001", "SH600005", "SZ000006", "002009", "SZ300011 "};
    }
    void cleanUpRenamesAndCloses()
    {
        QFETCH(QStringList, codes);
        h->api.setRoute("api/getlist", 200, codeList(codes));
        MainWindow &w = h->window();
        w.clearstock();
        QVERIFY(hasMessage(h->prompts, "完成清理", "请退出软件重启！"));
        QVERIFY(!w.willSaveStockTableOnClose());
        QVERIFY(QTest::qWaitFor([&] { return w.isShutDown(); }, 10000));
        QCOMPARE(stockName(h->dbPath, "600000"), QStringLiteral("新") + codes.first());
        QCOMPARE(stockName(h->dbPath, "300011"), QStringLiteral("新") + codes.last());
        QCOMPARE(stockName(h->dbPath, "600008"), QStringLiteral("-"));
    }

    // A close that runs inside the "请退出软件重启！" box (its event loop lets
    // a close in) ends the program as the clean-up's own close would: the
    // table in memory, of the old names, is not written back. It was: the
    // flag was cleared only after the box, and the close wrote 浦发银行 back
    // over the cleaned 新600000. The box answered (control) closes the same.
    void cleanUpClosedInsideItsBox_data()
    {
        QTest::addColumn<bool>("closedInside");
        QTest::newRow("closed inside the box") << true;
        QTest::newRow("the box answered (control)") << false;
    }
    void cleanUpClosedInsideItsBox()
    {
        QFETCH(bool, closedInside);
        h->api.setRoute("api/getlist", 200,
                        codeList({"600000", "000001", "300750", "688001", "600005", "000006", "002009", "300011"}));
        MainWindow &w = h->window();
        SteppingPrompts prompts({ScriptedPrompts::MessageCall});
        if (closedInside)
            prompts.meanwhile = [&w] { w.close(); };
        w.clearstock();
        QCOMPARE(prompts.calls(ScriptedPrompts::MessageCall).value(0).text, QStringLiteral("请退出软件重启！"));
        QVERIFY(QTest::qWaitFor([&] { return w.isShutDown(); }, 10000));
        QCOMPARE(stockName(h->dbPath, "600000"), QStringLiteral("新600000"));
        QCOMPARE(stockName(h->dbPath, "600008"), QStringLiteral("-"));
    }

    // Entries that bring no name (no member, an empty one) still list their
    // stock: it keeps the name it has, in stockinfo and in the code files.
    // Renamed to "", every stock came back nameless after the restart and
    // the ST ones the clean-up exists to drop came back as ordinary stocks.
    void cleanUpKeepsTheNamesTheListLacks_data()
    {
        QTest::addColumn<QString>("entries");
        QTest::newRow("names given (control)") << "named";
        QTest::newRow("no name member") << "no member";
        QTest::newRow("empty names") << "empty";
        QTest::newRow("blank names") << "blank";
    }
    void cleanUpKeepsTheNamesTheListLacks()
    {
        QFETCH(QString, entries);
        QJsonArray list;
        for (const char *code : {"600000", "000001", "300750", "688001", "600005", "000006", "002009", "300011"}) {
            QJsonObject o{{"code", QLatin1String(code)}, {"py", "X"}};
            if (entries == QLatin1String("named"))
                o.insert("name", QString(QStringLiteral("新") + QLatin1String(code)));
            else if (entries != QLatin1String("no member"))
                o.insert("name", entries == QLatin1String("empty") ? "" : "  ");
            list.append(o);
        }
        h->api.setRoute("api/getlist", 200, QJsonDocument(list).toJson(QJsonDocument::Compact));
        MainWindow &w = h->window();
        w.clearstock();
        QVERIFY(hasMessage(h->prompts, "完成清理", "请退出软件重启！"));
        QVERIFY(QTest::qWaitFor([&] { return w.isShutDown(); }, 10000));
        const bool named = entries == QLatin1String("named");
        QCOMPARE(stockName(h->dbPath, "600000"), named ? QStringLiteral("新600000") : QStringLiteral("浦发银行"));
        QCOMPARE(stockName(h->dbPath, "600005"), named ? QStringLiteral("新600005") : QStringLiteral("ST钢铁"));
        QCOMPARE(stockName(h->dbPath, "000006"), named ? QStringLiteral("新000006") : QStringLiteral("*ST海润"));
        QCOMPARE(stockName(h->dbPath, "600008"), QStringLiteral("-")); // not listed: dropped all the same
        QFile codeFile(h->dir + "/data/code_list.txt");
        QVERIFY(codeFile.open(QIODevice::ReadOnly));
        QVERIFY(codeFile.readAll().startsWith(named ? QByteArray("600000,新600000,X\n")
                                                    : QByteArray("600000,浦发银行,X\n")));
    }
};

// The upgrade hand-off: the package from the HTTPS fake, then only the
// upgrade program, and only on Yes.
class UpgradeHandOffTest : public QObject
{
    Q_OBJECT
    QTemporaryDir pkiDir;
    TestPki pki;
    std::unique_ptr<LoginHarness> h;
    std::unique_ptr<FakeProcessLauncher> launcher;
    QString program;

private slots:
    void initTestCase()
    {
        QString error;
        if (!TestPki::make(pkiDir.path(), &pki, &error))
            QSKIP(qPrintable(error));
    }
    void init()
    {
        h = std::make_unique<LoginHarness>();
        QVERIFY(h->build());
        launcher = std::make_unique<FakeProcessLauncher>();
        program = QDir(h->dir).filePath(ProcessLauncher::upgradeProgramName());
    }
    void cleanup()
    {
        launcher.reset();
        h.reset();
        upgradePackageUrl.clear();
        serverEndpoints = ServerEndpoints();
        QFile::remove(program);
    }

    void programMissing()
    {
        h->window().onDownloadFinished(true);
        QVERIFY(hasMessage(h->prompts, "提示", "升级程序不存在"));
        QVERIFY(launcher->launches.isEmpty());
    }

    void answeredNoStartsNothing()
    {
        QVERIFY(QFile(program).open(QIODevice::WriteOnly));
        h->prompts.queueConfirm(false);
        h->window().onDownloadFinished(true);
        QCOMPARE(h->prompts.calls(ScriptedPrompts::ConfirmCall).value(0).title, QStringLiteral("下载完成"));
        QVERIFY(hasMessage(h->prompts, "提示", "你可以稍后到软件目录中手动运行"));
        QVERIFY(launcher->launches.isEmpty());
        QVERIFY(!h->window().isShutDown());
    }

    void launchFailureIsReported()
    {
        QVERIFY(QFile(program).open(QIODevice::WriteOnly));
        launcher->succeed = false;
        h->prompts.queueConfirm(true);
        h->window().onDownloadFinished(true);
        QVERIFY(hasMessage(h->prompts, "提示", "升级程序启动失败"));
        QCOMPARE(launcher->launches.size(), 1);
        QVERIFY(!h->window().isShutDown());
    }

    void failedDownload()
    {
        h->window().onDownloadFinished(false);
        QVERIFY(hasMessage(h->prompts, "下载失败", "请检查网络或重试！"));
        QVERIFY(launcher->launches.isEmpty());
    }

    void addressOutsideTheStorageIsRefused()
    {
        upgradePackageUrl = QStringLiteral("https://evil.example.net:9443/storage/upgrade/pkg.zip");
        h->window().startUpgradeDownload();
        QVERIFY(hasMessage(h->prompts, "提示", "更新地址校验失败，已取消下载。"));
        QVERIFY(!h->window().progress()->isVisible());
    }

    // The whole road: the package is downloaded over HTTPS into the package
    // folder, and only the shipped upgrade program is started, even when the
    // package bears its name.
    void answeredYesStartsOnlyTheUpgradeProgram_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("package") << "pkg.zip";
        QTest::newRow("package named as the upgrade program") << ProcessLauncher::upgradeProgramName();
    }
    void answeredYesStartsOnlyTheUpgradeProgram()
    {
        QFETCH(QString, name);
        FakeWebApi storage;
        QVERIFY(storage.listenTls(pki.server, pki.serverKey));
        const QByteArray served(4096, 'z');
        storage.setRoute("/storage/upgrade/" + name, 200, served);
        serverEndpoints.upgradeHost = QStringLiteral("127.0.0.1");
        serverEndpoints.upgradePort = storage.port();
        upgradePackageUrl = QStringLiteral("https://127.0.0.1:%1/storage/upgrade/%2").arg(storage.port()).arg(name);
        const QSslConfiguration saved = QSslConfiguration::defaultConfiguration();
        QSslConfiguration trusting = saved;
        trusting.setCaCertificates(saved.caCertificates() << pki.authority);
        QSslConfiguration::setDefaultConfiguration(trusting);
        {
            QFile shipped(program);
            QVERIFY(shipped.open(QIODevice::WriteOnly));
            QVERIFY(shipped.write("shipped") == 7);
        }
        h->prompts.queueConfirm(true);

        h->window().startUpgradeDownload();
        QCOMPARE(h->window().progress()->windowTitle(), QStringLiteral("下载更新包..."));
        const bool done = QTest::qWaitFor([&] { return h->window().isShutDown(); }, 15000);
        QSslConfiguration::setDefaultConfiguration(saved);
        QVERIFY(done);
        QFile package(QDir(HttpDownLoad::packageFolder(h->dir)).filePath(name));
        QVERIFY(package.open(QIODevice::ReadOnly));
        QCOMPARE(package.readAll(), served);
        QFile shipped(program);
        QVERIFY(shipped.open(QIODevice::ReadOnly));
        QCOMPARE(shipped.readAll(), QByteArray("shipped"));
        QCOMPARE(launcher->launches.size(), 1);
        QCOMPARE(launcher->launches.first().program, QDir::cleanPath(program));
        QVERIFY(launcher->launches.first().arguments.isEmpty());
    }
};

// The limit-up reasons file into the stock table's three concept texts.
class LimitupReasonsTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<LoginHarness> h;

    QString writeFile(const QString &name, const QStringList &lines)
    {
        const QString path = QDir(h->dir).filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return QString();
        file.write(QTextCodec::codecForName("GBK")->fromUnicode(lines.join("\r\n") + "\r\n"));
        return path;
    }

private slots:
    void init()
    {
        h = std::make_unique<LoginHarness>();
        QVERIFY(h->build());
    }
    void cleanup() { h.reset(); }

    void wrongFileNameIsRefused()
    {
        const QString path = writeFile("reasons.txt", {"1|600000|1|新能源|0.00"});
        h->window().loadreson(path);
        QVERIFY(hasMessage(h->prompts, "出错", "不是涨停原因文件"));
        QCOMPARE(textsOf("600000").nvt2, QStringLiteral("金融"));
    }

    // A file that cannot be read says why in the debug output and changes
    // nothing; no box.
    void unreadableFileNamesTheError()
    {
        const QString path = QDir(h->dir).filePath("missing/extern_user.txt");
        DebugCapture debug;
        h->window().loadreson(path);
        QVERIFY(h->prompts.calls().isEmpty());
        QCOMPARE(textsOf("600000").nvt2, QStringLiteral("金融"));
        QFile probe(path);
        QVERIFY(!probe.open(QIODevice::ReadOnly | QIODevice::Text));
        QVERIFY2(debug.contains(QStringLiteral("无法打开文件： %1 %2").arg(path, probe.errorString())),
                 qPrintable(debug.lines().join('\n')));
    }

    // A copy with a suffix is accepted; "无" keeps the earlier text; a
    // stock listed with kind 1 only loses its other two texts; malformed
    // lines and kind "x" change nothing; stocks not listed keep theirs.
    void fileFillsTheThreeTexts()
    {
        const QString path = writeFile("extern_user.txt.bak", {
            "1|600000|1|新能源|0.00",
            "1|600000|1|无|0.00",
            "1|600000|2|光伏|0.00",
            "0|000001|1|数字货币|0.00",
            "0|000001|2|旧|0.00|extra",
            "0|000001|3|only four",
            "0|000001|x|不算|0.00",
            "",
        });
        h->window().loadreson(path);
        QVERIFY(hasMessage(h->prompts, "涨停原因更新", "涨停原因数据已从文件加载还原成功！"));
        // A success is told as news, not with a warning's icon.
        QCOMPARE(kindOf(h->prompts, "涨停原因更新", "涨停原因数据已从文件加载还原成功！"), Prompts::Information);
        const Texts a = textsOf("600000");
        QCOMPARE(a.nvt2, QStringLiteral("新能源"));
        QCOMPARE(a.nvt3, QStringLiteral("光伏"));
        QCOMPARE(a.nvt1, QString());
        const Texts b = textsOf("000001");
        QCOMPARE(b.nvt2, QStringLiteral("数字货币"));
        QCOMPARE(b.nvt3, QString());
        QCOMPARE(b.nvt1, QString());
        QCOMPARE(textsOf("300750").nvt2, QStringLiteral("锂电池"));
        // Stored, too.
        QSqlQuery q(stockDb);
        QVERIFY(q.exec("SELECT nvt2arrs, nvt3arrs, nvt1arrs FROM stockinfo WHERE code = '600000'") && q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("新能源"));
        QCOMPARE(q.value(1).toString(), QStringLiteral("光伏"));
        QCOMPARE(q.value(2).toString(), QString());
    }

    // A file past any real size is refused with a message before a text is
    // touched; a real file loads.
    void oversizedFileIsRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("loads");
        QTest::newRow("real file") << "real" << true;
        QTest::newRow("past the size cap") << "huge" << false;
    }
    void oversizedFileIsRefused()
    {
        QFETCH(QString, kind);
        QFETCH(bool, loads);
        const QString path = writeFile("extern_user.txt", {"1|600000|1|新能源|0.00"});
        if (kind == "huge") {
            // A reason line, then zeros past the cap (sparse, made at once).
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite | QIODevice::Append));
            QVERIFY(file.resize(64LL * 1024 * 1024 + 1));
        }
        h->window().loadreson(path);
        if (loads) {
            QVERIFY(hasMessage(h->prompts, "涨停原因更新", "涨停原因数据已从文件加载还原成功！"));
            QCOMPARE(textsOf("600000").nvt2, QStringLiteral("新能源"));
            return;
        }
        QVERIFY(hasMessage(h->prompts, "涨停原因更新", "未加载，原有涨停原因不变"));
        QCOMPARE(kindOf(h->prompts, "涨停原因更新", "未加载"), Prompts::Warning);
        QVERIFY(!hasMessage(h->prompts, "涨停原因更新", "成功"));
        QCOMPARE(textsOf("600000").nvt2, QStringLiteral("金融"));
        QSqlQuery q(stockDb);
        QVERIFY(q.exec("SELECT nvt2arrs FROM stockinfo WHERE code = '600000'") && q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("金融"));
    }

    // "1|000001" is 上证指数's line, not 平安银行's; "0|600000" names no
    // stock either. Lines without a market digit still count.
    void indexLineIsNotTheStocks()
    {
        const QString path = writeFile("extern_user.txt", {
            "0|000001|1|数字货币|0.00",
            "1|000001|1|大盘指数|0.00",
            "1|000001|2|指数成分|0.00",
            "0|600000|1|错市场|0.00",
            "|300750|2|储能|0.00",
        });
        h->window().loadreson(path);
        const Texts b = textsOf("000001");
        QCOMPARE(b.nvt2, QStringLiteral("数字货币"));
        QCOMPARE(b.nvt3, QString());
        QCOMPARE(textsOf("600000").nvt2, QStringLiteral("金融"));
        QCOMPARE(textsOf("300750").nvt3, QStringLiteral("储能"));
    }
};

KELVANE_TEST(StockInfoRefreshTest)
KELVANE_TEST(UpgradeHandOffTest)
KELVANE_TEST(LimitupReasonsTest)
#include "tst_updateinfo.moc"
