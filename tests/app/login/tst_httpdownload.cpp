#include "testmain.h"

#include "browserbackendfactory.h"
#include "diskfull.h"
#include "fakewebapi.h"
#include "httpdownload.h"
#include "processlauncher.h"
#include "serverendpoints.h"
#include "testpki.h"
#include "webview2wrapper.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMap>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

QByteArray package(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 131 + 7) & 0xff);
    return bytes;
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A library that leaves its mark in KELVANE_LOADED_MODULE when loaded.
QByteArray markModule(const char *relativePath)
{
    return readFile(QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromUtf8(relativePath)));
}

} // namespace

class HttpDownLoadTest : public QObject
{
    Q_OBJECT
    QTemporaryDir pkiDir;
    TestPki pki;
    FakeWebApi web;
    std::unique_ptr<QTemporaryDir> folder;

    QString url(const QString &path) const
    {
        return QStringLiteral("https://127.0.0.1:%1%2").arg(web.port()).arg(path);
    }
    // A downloader that trusts the tests' authority.
    static std::unique_ptr<HttpDownLoad> trusting(const TestPki &pki)
    {
        auto d = std::make_unique<HttpDownLoad>();
        d->setExtraCaCertificates({pki.authority});
        return d;
    }
    // Where packages for the test's folder go.
    QString packages() const { return HttpDownLoad::packageFolder(folder->path()); }
    QStringList folderEntries() const
    {
        return QDir(packages()).entryList(QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden);
    }

private slots:
    void initTestCase()
    {
        QString error;
        if (!TestPki::make(pkiDir.path(), &pki, &error))
            QSKIP(qPrintable(error));
        QVERIFY(web.listenTls(pki.server, pki.serverKey));
    }
    void init()
    {
        folder = std::make_unique<QTemporaryDir>();
        serverEndpoints.upgradeHost = QStringLiteral("127.0.0.1");
        serverEndpoints.upgradePort = web.port();
        web.clearRoutes();
    }
    void cleanup() { serverEndpoints = ServerEndpoints(); }

    void addressRule_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("package") << "https://upgrade.example.net:9443/storage/upgrade/kelvane-2.1_x64.zip" << true;
        QTest::newRow("scheme and host in capitals") << "HTTPS://UPGRADE.Example.NET:9443/storage/upgrade/a.zip" << true;
        QTest::newRow("deeper folder") << "https://upgrade.example.net:9443/storage/upgrade/2024/a.zip" << true;
        QTest::newRow("http") << "http://upgrade.example.net:9443/storage/upgrade/a.zip" << false;
        QTest::newRow("no port") << "https://upgrade.example.net/storage/upgrade/a.zip" << false;
        QTest::newRow("port 443") << "https://upgrade.example.net:443/storage/upgrade/a.zip" << false;
        QTest::newRow("other host") << "https://evil.example.net:9443/storage/upgrade/a.zip" << false;
        QTest::newRow("host as a suffix") << "https://upgrade.example.net.evil.net:9443/storage/upgrade/a.zip" << false;
        QTest::newRow("user info hiding a host") << "https://upgrade.example.net:9443@evil.net:9443/storage/upgrade/a.zip"
                                                << false;
        QTest::newRow("letter after upgrade") << "https://upgrade.example.net:9443/storage/upgradex/a.zip" << false;
        QTest::newRow("first segment in capitals") << "https://upgrade.example.net:9443/Storage/upgrade/a.zip" << false;
        QTest::newRow("dot-dot out of the prefix") << "https://upgrade.example.net:9443/storage/upgrade/../x" << false;
        QTest::newRow("encoded dot-dot") << "https://upgrade.example.net:9443/storage/upgrade/%2E%2E/x.zip" << false;
        QTest::newRow("dot segment") << "https://upgrade.example.net:9443/storage/upgrade/./a.zip" << false;
        // Qt's path normalisation empties such a segment: the request line
        // would not be the path checked here.
        QTest::newRow("segment beginning with a dot") << "https://upgrade.example.net:9443/storage/upgrade/v2/.*/v" << false;
        QTest::newRow("folder beginning with a dot") << "https://upgrade.example.net:9443/storage/upgrade/.a/b.zip" << false;
        QTest::newRow("file name beginning with a dot") << "https://upgrade.example.net:9443/storage/upgrade/.a.zip" << false;
        QTest::newRow("encoded slash") << "https://upgrade.example.net:9443/storage/upgrade/..%2Fx.zip" << false;
        QTest::newRow("encoded slash in capitals") << "https://upgrade.example.net:9443/storage%2Fupgrade/a.zip" << false;
        QTest::newRow("encoded backslash") << "https://upgrade.example.net:9443/storage/upgrade/..%5Cx.zip" << false;
        QTest::newRow("doubly encoded") << "https://upgrade.example.net:9443/storage/upgrade/%252E%252E/a.zip" << false;
        QTest::newRow("no file name") << "https://upgrade.example.net:9443/storage/upgrade/" << false;
        QTest::newRow("empty segment") << "https://upgrade.example.net:9443/storage/upgrade//a.zip" << false;
        QTest::newRow("file name with a blank") << "https://upgrade.example.net:9443/storage/upgrade/a%20b.zip" << false;
        QTest::newRow("file name with a colon") << "https://upgrade.example.net:9443/storage/upgrade/c:a.zip" << false;
        QTest::newRow("not an address") << "https://upgrade.example.net:99999/storage/upgrade/a.zip" << false;
    }
    void addressRule()
    {
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        serverEndpoints = ServerEndpoints();
        QCOMPARE(HttpDownLoad::isAllowedUrl(QUrl(url)), allowed);
    }

    void progressText_data()
    {
        QTest::addColumn<qlonglong>("received");
        QTest::addColumn<qlonglong>("total");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("barMaximum");
        QTest::addColumn<int>("barValue");
        QTest::newRow("half of 10 MB") << 5242880LL << 10485760LL << "正在下载(5MB, 共10MB, 已完成50%)" << 10485760
                                       << 5242880;
        // Under 1 MB the megabytes stay 0 while the percentage climbs.
        QTest::newRow("under 1 MB") << 450000LL << 600000LL << "正在下载(0MB, 共0MB, 已完成75%)" << 600000 << 450000;
        // No size announced: a busy bar and the megabytes so far.
        QTest::newRow("size unknown") << 3145728LL << -1LL << "正在下载(3MB)" << 0 << -1;
        // A bar counts in int: past 2 GB it counts in coarser steps.
        QTest::newRow("past 2 GB") << 3221225472LL << 6442450944LL << "正在下载(3072MB, 共6144MB, 已完成50%)"
                                   << 6291456 << 3145728;
    }
    void progressText()
    {
        QFETCH(qlonglong, received);
        QFETCH(qlonglong, total);
        QFETCH(QString, text);
        QFETCH(int, barMaximum);
        QFETCH(int, barValue);
        QLabel label;
        QProgressBar bar;
        HttpDownLoad d;
        d.setProgressWidgets(&label, &bar);
        d.updateDataReadProgress(received, total);
        QCOMPARE(label.text(), text);
        QCOMPARE(bar.maximum(), barMaximum);
        if (barMaximum > 0)
            QCOMPARE(bar.value(), barValue);
    }

    // Half of a package on the way: nothing under the package's name until
    // it is whole, and no trace when the download is given up.
    void halfAPackageIsNeverThePackage()
    {
        const int size = 4 << 20;
        FakeWebApi::Route route;
        route.contentType = "application/octet-stream";
        route.body = package(size);
        route.ending = FakeWebApi::Route::Ending::Stall;
        route.cutAfterBytes = size / 2;
        web.setRoute(QStringLiteral("/storage/upgrade/big.zip"), route);
        const QString target = QDir(packages()).filePath(QStringLiteral("big.zip"));
        QVERIFY(QDir().mkpath(packages()));
        QVERIFY(writeFile(target, "older"));

        QLabel label;
        QProgressBar bar;
        auto d = trusting(pki);
        d->setProgressWidgets(&label, &bar);
        QSignalSpy finished(d.get(), &HttpDownLoad::downloadFinished);
        d->startDownload(QUrl(url(QStringLiteral("/storage/upgrade/big.zip"))), folder->path());
        // The half shows on the bar although no more bytes follow.
        QTRY_COMPARE_WITH_TIMEOUT(bar.value(), size / 2, 30000);
        QTest::qWait(100);
        QVERIFY(finished.isEmpty());
        QCOMPARE(bar.maximum(), size);
        QCOMPARE(readFile(target), QByteArray("older"));
        d.reset();
        QCOMPARE(folderEntries(), QStringList{QStringLiteral("big.zip")});
        QCOMPARE(readFile(target), QByteArray("older"));
    }

    // A package past any real size, announced or not, and a transfer that
    // stops sending end as failed; the older package stays.
    void limits_data()
    {
        QTest::addColumn<bool>("announceLength");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("stall");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("text");
        const QString badSize = QStringLiteral("文件大小异常，升级中止,请使用安装包重新安装!");
        QTest::newRow("at the limit") << true << 300000 << false << true << "正在下载(0MB, 共0MB, 已完成100%)";
        QTest::newRow("announced past the limit") << true << 300001 << false << false << badSize;
        QTest::newRow("past the limit, size unknown") << false << 600000 << false << false << badSize;
        QTest::newRow("stalled") << true << 200000 << true << false << "下载更新包出错，可重启软件后再试！";
    }
    void limits()
    {
        QFETCH(bool, announceLength);
        QFETCH(int, size);
        QFETCH(bool, stall);
        QFETCH(bool, ok);
        QFETCH(QString, text);
        FakeWebApi::Route route;
        route.contentType = "application/octet-stream";
        route.body = package(size);
        route.announceLength = announceLength;
        if (stall) {
            route.ending = FakeWebApi::Route::Ending::Stall;
            route.cutAfterBytes = size / 2;
        }
        web.setRoute(QStringLiteral("/storage/upgrade/pkg.zip"), route);
        const QString target = QDir(packages()).filePath(QStringLiteral("pkg.zip"));
        QVERIFY(QDir().mkpath(packages()));
        QVERIFY(writeFile(target, "older"));

        QLabel label;
        auto d = trusting(pki);
        d->setLimits(300000, 500);
        d->setProgressWidgets(&label, nullptr);
        QSignalSpy finished(d.get(), &HttpDownLoad::downloadFinished);
        d->startDownload(QUrl(url(QStringLiteral("/storage/upgrade/pkg.zip"))), folder->path());
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 20000);
        QCOMPARE(finished.first().first().toBool(), ok);
        QCOMPARE(label.text(), text);
        QCOMPARE(readFile(target), ok ? route.body : QByteArray("older"));
        QCOMPARE(folderEntries(), QStringList{QStringLiteral("pkg.zip")});
    }

    void downloads_data()
    {
        QTest::addColumn<bool>("announceLength");
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("lastText");
        QTest::newRow("length announced") << true << 1500000 << "正在下载(1MB, 共1MB, 已完成100%)";
        // The end of the transfer tells the size.
        QTest::newRow("size unknown") << false << 20000 << "正在下载(0MB, 共0MB, 已完成100%)";
    }
    // A whole package lands under its name, over an older one.
    void downloads()
    {
        QFETCH(bool, announceLength);
        QFETCH(int, size);
        QFETCH(QString, lastText);
        FakeWebApi::Route route;
        route.contentType = "application/octet-stream";
        route.body = package(size);
        route.announceLength = announceLength;
        web.setRoute(QStringLiteral("/storage/upgrade/pkg.zip"), route);
        // An older package of the same name is overwritten.
        const QString target = QDir(packages()).filePath(QStringLiteral("pkg.zip"));
        QVERIFY(QDir().mkpath(packages()));
        QVERIFY(writeFile(target, QByteArray(size * 2, 'x')));

        QLabel label;
        QProgressBar bar;
        auto d = trusting(pki);
        d->setProgressWidgets(&label, &bar);
        QSignalSpy finished(d.get(), &HttpDownLoad::downloadFinished);
        d->startDownload(QUrl(url(QStringLiteral("/storage/upgrade/pkg.zip"))), folder->path());
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toBool(), true);
        QCOMPARE(d->filePath(), target);
        QCOMPARE(readFile(target), route.body);
        QCOMPARE(label.text(), lastText);
        QCOMPARE(bar.value(), bar.maximum());
        QCOMPARE(folderEntries(), QStringList{QStringLiteral("pkg.zip")});
        QTest::qWait(20);
        QCOMPARE(finished.size(), 1);
    }

    // The disk fills while the package arrives: the download fails and an
    // older package of that name stays as it was.
    void fullDiskKeepsTheOlderPackage_data()
    {
        QTest::addColumn<int>("how");
        QTest::addColumn<int>("size");
        QTest::newRow("size limit, package within the write buffer") << int(TestSupport::DiskFull::SizeLimit) << 400;
        QTest::newRow("size limit, large package") << int(TestSupport::DiskFull::SizeLimit) << 300000;
        QTest::newRow("full tmpfs") << int(TestSupport::DiskFull::Tmpfs) << 300000;
    }
    void fullDiskKeepsTheOlderPackage()
    {
        QFETCH(int, how);
        QFETCH(int, size);
        FakeWebApi::Route route;
        route.contentType = "application/octet-stream";
        route.body = package(size);
        web.setRoute(QStringLiteral("/storage/upgrade/pkg.zip"), route);
        const QString target = QDir(packages()).filePath(QStringLiteral("pkg.zip"));
        auto d = trusting(pki);
        QSignalSpy finished(d.get(), &HttpDownLoad::downloadFinished);
        const auto r = TestSupport::writerKeepsOldFile(TestSupport::DiskFull(how), target, "older", [&] {
            d->startDownload(QUrl(url(QStringLiteral("/storage/upgrade/pkg.zip"))), folder->path());
            return (!finished.isEmpty() || finished.wait(30000)) && finished.first().first().toBool();
        });
        if (r.skipped)
            QSKIP("no small tmpfs on this machine");
        QVERIFY2(r.fault.isEmpty(), qPrintable(r.fault));
        QCOMPARE(finished.size(), 1);
    }

    void missingFolderIsMade()
    {
        web.setRoute(QStringLiteral("/storage/upgrade/pkg.zip"), 200, "PK");
        const QString sub = QDir(folder->path()).filePath(QStringLiteral("update"));
        auto d = trusting(pki);
        QSignalSpy finished(d.get(), &HttpDownLoad::downloadFinished);
        d->startDownload(QUrl(url(QStringLiteral("/storage/upgrade/pkg.zip"))), sub);
        QTRY_COMPARE(finished.size(), 1);
        QVERIFY(finished.first().first().toBool());
        QCOMPARE(d->filePath(), QDir(HttpDownLoad::packageFolder(sub)).filePath(QStringLiteral("pkg.zip")));
        QCOMPARE(readFile(d->filePath()), QByteArray("PK"));
    }

    void redirectInsideThePrefixIsFollowed()
    {
        web.setRedirectRoute(QStringLiteral("/storage/upgrade/latest.zip"), "/storage/upgrade/kelvane-2.1.zip");
        web.setRoute(QStringLiteral("/storage/upgrade/kelvane-2.1.zip"), 200, "PK-new");
        auto d = trusting(pki);
        QSignalSpy finished(d.get(), &HttpDownLoad::downloadFinished);
        d->startDownload(QUrl(url(QStringLiteral("/storage/upgrade/latest.zip"))), folder->path());
        QTRY_COMPARE(finished.size(), 1);
        QVERIFY(finished.first().first().toBool());
        QCOMPARE(d->filePath(), QDir(packages()).filePath(QStringLiteral("kelvane-2.1.zip")));
        QCOMPARE(readFile(d->filePath()), QByteArray("PK-new"));
        QCOMPARE(folderEntries(), QStringList{QStringLiteral("kelvane-2.1.zip")});
    }

    // The package's name is the server's word. Named like a file the
    // program runs, loads or reads, directly or after a redirect, it still
    // lands in the package folder: every file of the program keeps its
    // bytes, and the first web view, made as the program makes it, loads the
    // shipped browser engine, not the package.
    void packageNeverReplacesTheProgramsFiles_data()
    {
        QTest::addColumn<QString>("address"); // path on the storage
        QTest::addColumn<QString>("name");    // the package's name after the hops
        const QString upgrader = ProcessLauncher::upgradeProgramName();
        const auto at = [](const QString &name) -> QString { return QStringLiteral("/storage/upgrade/") + name; };
        QTest::newRow("named as the upgrade program") << at(upgrader) << upgrader;
        QTest::newRow("named as the browser engine module") << at("kelvane_webengine.so")
                                                            << "kelvane_webengine.so";
        QTest::newRow("named as the settings") << at("config_trade.ini") << "config_trade.ini";
        QTest::newRow("named as the quote program") << at("Stock.exe") << "Stock.exe";
        QTest::newRow("named as the browser engine's helper") << at("QtWebEngineProcess") << "QtWebEngineProcess";
        QTest::newRow("redirect to the upgrade program's name") << at("latest.zip") << upgrader;
        QTest::newRow("control package") << at("pkg.zip") << "pkg.zip";
    }
    void packageNeverReplacesTheProgramsFiles()
    {
        QFETCH(QString, address);
        QFETCH(QString, name);
        const QString program = folder->path();
        QMap<QString, QByteArray> shipped;
        shipped[ProcessLauncher::upgradeProgramName()] = "#!/bin/sh\n# the shipped upgrade program\n";
        shipped[QStringLiteral("kelvane_webengine.so")] = markModule(KELVANE_MARK_MODULE_SHIPPED);
        shipped[QStringLiteral("QtWebEngineProcess")] = "the shipped helper";
        shipped[QStringLiteral("Stock.exe")] = "MZ the shipped quote program";
        shipped[QStringLiteral("config_trade.ini")] = "[Setup]\nuser=alice\n";
        QVERIFY(!shipped.first().isEmpty());
        for (auto it = shipped.cbegin(); it != shipped.cend(); ++it)
            QVERIFY(writeFile(QDir(program).filePath(it.key()), it.value()));

        // The package is a library too, one that says it was loaded.
        const QByteArray served = markModule(KELVANE_MARK_MODULE_PACKAGE);
        QVERIFY(!served.isEmpty());
        web.setRoute(QStringLiteral("/storage/upgrade/") + name, 200, served);
        if (!address.endsWith(name))
            web.setRedirectRoute(address, name.toUtf8());

        auto d = trusting(pki);
        QSignalSpy finished(d.get(), &HttpDownLoad::downloadFinished);
        d->startDownload(QUrl(url(address)), program);
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toBool(), true);
        QCOMPARE(d->filePath(), QDir(packages()).filePath(name));
        QCOMPARE(readFile(d->filePath()), served);

        qunsetenv("KELVANE_LOADED_MODULE");
        {
            ScopedBrowserBackendFactory engine(
                browserEngineModuleFactory(QDir(program).filePath(QStringLiteral("kelvane_webengine"))));
            WebView2Wrapper view(1);
        }
        QCOMPARE(qgetenv("KELVANE_LOADED_MODULE"), QByteArray("shipped"));
        for (auto it = shipped.cbegin(); it != shipped.cend(); ++it)
            QVERIFY2(readFile(QDir(program).filePath(it.key())) == it.value(), qPrintable(it.key()));
        QCOMPARE(QDir(program).entryList(QDir::Files | QDir::Hidden).size(), shipped.size());
    }

    // A link in place of the package folder or of the package would lead
    // the bytes back among the program's files: nothing is written.
    void linkInThePackagesPlaceIsRefused_data()
    {
        QTest::addColumn<bool>("folderIsLink");
        QTest::newRow("package folder is a link to the program folder") << true;
        QTest::newRow("package is a link to the upgrade program") << false;
    }
    void linkInThePackagesPlaceIsRefused()
    {
        QFETCH(bool, folderIsLink);
        const QString program = folder->path();
        const QString upgrader = QDir(program).filePath(ProcessLauncher::upgradeProgramName());
        QVERIFY(writeFile(upgrader, "shipped"));
        if (folderIsLink) {
            QVERIFY(QFile::link(program, packages()));
        } else {
            QVERIFY(QDir().mkpath(packages()));
            QVERIFY(QFile::link(upgrader, QDir(packages()).filePath(QStringLiteral("pkg.zip"))));
        }
        web.setRoute(QStringLiteral("/storage/upgrade/pkg.zip"), 200, "package");
        const int before = web.requests().size();
        auto d = trusting(pki);
        QSignalSpy finished(d.get(), &HttpDownLoad::downloadFinished);
        d->startDownload(QUrl(url(QStringLiteral("/storage/upgrade/pkg.zip"))), program);
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toBool(), false);
        QCOMPARE(web.requests().size(), before);
        QCOMPARE(readFile(upgrader), QByteArray("shipped"));
        QCOMPARE(QDir(program).entryList(QDir::Files | QDir::Hidden), QStringList{ProcessLauncher::upgradeProgramName()});
    }

    void failures_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("trust");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("requests");
        const QString failed = QStringLiteral("下载更新包出错，可重启软件后再试！");
        QTest::newRow("address refused") << "/storage/upgradex/a.zip" << true << "更新地址校验失败，已取消下载。" << 0;
        QTest::newRow("not found") << "/storage/upgrade/missing.zip" << true << failed << 1;
        QTest::newRow("untrusted certificate") << "/storage/upgrade/a.zip" << false << failed << 0;
        QTest::newRow("total of 0") << "/storage/upgrade/empty.zip" << true
                                    << "文件大小异常，升级中止,请使用安装包重新安装!" << 1;
        QTest::newRow("redirect to another host") << "/storage/upgrade/elsewhere.zip" << true
                                                  << "更新重定向地址校验失败，已取消下载。" << 1;
        QTest::newRow("redirect out of the prefix") << "/storage/upgrade/out.zip" << true
                                                    << "更新重定向地址校验失败，已取消下载。" << 1;
        QTest::newRow("redirect loop") << "/storage/upgrade/loop.zip" << true << failed << 6;
        QTest::newRow("cut short") << "/storage/upgrade/cut.zip" << true << failed << 1;
    }
    void failures()
    {
        QFETCH(QString, path);
        QFETCH(bool, trust);
        QFETCH(QString, text);
        QFETCH(int, requests);
        web.setRoute(QStringLiteral("/storage/upgrade/a.zip"), 200, "PK");
        web.setRoute(QStringLiteral("/storage/upgrade/empty.zip"), 200, QByteArray());
        web.setRedirectRoute(QStringLiteral("/storage/upgrade/elsewhere.zip"),
                             QStringLiteral("https://localhost:%1/storage/upgrade/a.zip").arg(web.port()).toUtf8());
        web.setRedirectRoute(QStringLiteral("/storage/upgrade/out.zip"), "/storage/other/a.zip");
        web.setRedirectRoute(QStringLiteral("/storage/upgrade/loop.zip"), "loop.zip");
        web.setBrokenRoute(QStringLiteral("/storage/upgrade/cut.zip"), package(200000),
                           FakeWebApi::Route::Ending::Cut, 1000);
        // Each failure leaves an older package of the name alone.
        const QString name = path.section(QLatin1Char('/'), -1);
        const QString older = QDir(packages()).filePath(name);
        QVERIFY(QDir().mkpath(packages()));
        QVERIFY(writeFile(older, "older"));
        const int before = web.requests().size();

        QLabel label;
        auto d = trust ? trusting(pki) : std::make_unique<HttpDownLoad>();
        d->setProgressWidgets(&label, nullptr);
        QSignalSpy finished(d.get(), &HttpDownLoad::downloadFinished);
        d->startDownload(QUrl(url(path)), folder->path());
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toBool(), false);
        QCOMPARE(label.text(), text);
        QCOMPARE(web.requests().size() - before, requests);
        QCOMPARE(folderEntries(), QStringList{name});
        QCOMPARE(readFile(older), QByteArray("older"));
        QTest::qWait(50);
        QCOMPARE(finished.size(), 1);
    }
};
KELVANE_TEST(HttpDownLoadTest)

#include "tst_httpdownload.moc"
