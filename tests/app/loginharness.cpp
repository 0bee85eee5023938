/*
 * Runs the real main window against fake servers on this machine, so tests can drive start-up,
 * login and restart. The constructor prepares the database and settings, build() makes the window
 * and waits on its status text, and login() plays the account server's side. Settings, the
 * database connection and several globals belong to the whole program, so the destructor puts many
 * of them back for the next test. The waits run the event loop, which lets window and fakes talk
 * on one thread.
 */
#include "loginharness.h"

#include "clock.h"
#include "datafile.h"
#include "fakelogin.h"
#include "globals.h"
#include "heldport.h"
#include "loginwindow.h"
#include "mainwindow.h"
#include "marketdatacenter.h"
#include "netcomm.h"
#include "positionrecord.h"
#include "skinstyle.h"
#include "stockdbfixture.h"
#include "stocksqlmng.h"
#include "strengthlist.h"
#include "testmain.h"
#include "webapistate.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMutexLocker>
#include <QPushButton>
#include <QSettings>
#include <QTest>

namespace {

// Each value indexes the array in heldPort(), so a new port goes before linkPortCount, which sizes
// it.
enum LinkPort { webApiPort, accountPort, quotePort, barPort, gatewayPort, upgradePort, linkPortCount };

quint16 heldPort(LinkPort which)
{
    // Held until the program ends: a window of one test may still dial
    // while the next one runs.
    static HeldPort ports[linkPortCount];
    return ports[which].port();
}

} // namespace

QStringList linkPortKeys()
{
    // Seven keys for six held ports, as the gateway has a host key too. The destructor removes
    // links by this list, so a key written in pointLinksAtClosedPorts() but absent here would
    // outlive its test.
    return {"Server/webapi", "Server/accountport", "Server/quoteport", "Server/barport", "Server/gateway",
            "Server/gatewayport", "Server/upgradeport"};
}

void pointLinksAtClosedPorts()
{
    tradeSettings->setValue("Server/webapi", QStringLiteral("http://127.0.0.1:%1/").arg(heldPort(webApiPort)));
    tradeSettings->setValue("Server/accountport", heldPort(accountPort));
    tradeSettings->setValue("Server/quoteport", heldPort(quotePort));
    tradeSettings->setValue("Server/barport", heldPort(barPort));
    tradeSettings->setValue("Server/gateway", QStringLiteral("127.0.0.1"));
    tradeSettings->setValue("Server/gatewayport", heldPort(gatewayPort));
    tradeSettings->setValue("Server/upgradeport", heldPort(upgradePort));
    tradeSettings->sync();
}

LoginHarness::LoginHarness()
{
    StockSqlMng::closeDatabase();
    MarketDataCenter::resetInstance();
    dir = TestSupport::programDir();
    appDirPath = dir;
    QFile::remove(QDir(dir).filePath("data/nvtinfo.sq"));
    dbPath = StockDbFixture::create(dir);
    // The servers listen before their base URL and ports are read for the payload and settings
    // below.
    api.listen();
    account.listen();
    quotes.listen();
    bars.listen();

    upgrade = FakeLogin::upgradeEntry(api.baseUrl());
    loginPayload = FakeLogin::loginPayload();

    // Must come before the fakes' own addresses: these overwrite four of the links, while the
    // gateway and upgrade ports stay closed.
    pointLinksAtClosedPorts();
    tradeSettings->setValue("Setup/select", 1);
    tradeSettings->setValue("Setup/loginkey", QString::fromLatin1(FakeLogin::keyHex));
    tradeSettings->setValue("Setup/lasttime", FakeLogin::modelDate);
    tradeSettings->setValue("Server/webapi", api.baseUrl());
    tradeSettings->setValue("Server/site", "https://site.example.net");
    tradeSettings->setValue("Server/accountport", account.port());
    tradeSettings->setValue("Server/quoteport", quotes.port());
    tradeSettings->setValue("Server/barport", bars.port());
    tradeSettings->sync();
}

void resetProgramLook()
{
    StockSqlMng::closeDatabase();
    Clock::pin(QDateTime());
    Clock::pinMonotonic(-1);
    qApp->setStyleSheet(QString());
    applySkinColors(1);
    publishUiScale(1.0, 1.0);
}

LoginHarness::~LoginHarness()
{
    // The window goes first, while the database and market data it was built on still exist.
    mainWindow.reset();
    resetProgramLook();
    MarketDataCenter::resetInstance();
    for (const char *key : {"Setup/select", "Setup/loginkey", "Server/site", "Data/AdjustLastUpdateDate"})
        tradeSettings->remove(QLatin1String(key));
    for (const QString &key : linkPortKeys())
        tradeSettings->remove(key);
    loginMobile.clear();
    loginToken.clear();
    loginRole = 0;
    marketServerHost.clear();
    chatDisplayOn = false;
}

void LoginHarness::serveRoutes()
{
    FakeLogin::serve(api, upgrade, loginPayload);
}

bool LoginHarness::build()
{
    return build(QStringLiteral("准备就绪"));
}

bool LoginHarness::build(const QString &readyStatus, int ms)
{
    serveRoutes();
    mainWindow = std::make_unique<MainWindow>(nullptr, LoginWindow::Startup::Skip);
    if (onBuilt)
        onBuilt(*mainWindow);
    // A missing login window reads as an empty status, so polling simply goes on until ms runs
    // out.
    return QTest::qWaitFor([&] { return loginStatus() == readyStatus; }, ms);
}

bool LoginHarness::restart()
{
    mainWindow.reset();
    StockSqlMng::closeDatabase();
    MarketDataCenter::resetInstance();
    {
        // What a new process starts without.
        QMutexLocker lock(&positionRecordsMutex);
        // These records are globals that outlive the window; left filled, they would hide whether
        // the new session really loaded its own.
        positionRecords.clear();
    }
    {
        QMutexLocker lock(&fightListsMutex);
        for (StockPtrList &list : fightLists)
            list.clear();
        fightListsDay = QDate();
    }
    clearStrengthList();
    return build();
}

void LoginHarness::clickLogin(const QString &user, const QString &password)
{
    serveRoutes();
    LoginWindow *login = loginWindow();
    login->findChild<QLineEdit *>("lineEdit_username")->setText(user);
    login->findChild<QLineEdit *>("lineEdit_password")->setText(password);
    loginButton()->click();
}

bool LoginHarness::login()
{
    clickLogin();
    // Matches only the default credentials. accountBytes() returns everything received, so bytes
    // beyond the 30 of the client line fail the login as well as missing ones.
    if (!account.waitForClient() || accountBytes(clientLine().size()) != clientLine())
        return false;
    // Later accountBytes() counts then start at 0, without the client line.
    account.clearReceived();
    account.sendPacket(netKindLogin, QByteArray(), 0, 1717372800); // 2024-06-03 00:00 UTC
    return QTest::qWaitFor([this] { return mainWindow->isVisible() && !loginWindow()->isVisible(); }, 5000);
}

QByteArray LoginHarness::accountBytes(int count)
{
    // The wait's result is not passed on: after a timeout the caller gets the shorter data and
    // must compare it.
    account.waitForReceived(count);
    return account.received();
}

LoginWindow *LoginHarness::loginWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *login = qobject_cast<LoginWindow *>(w))
            return login;
    }
    return nullptr;
}

QString LoginHarness::loginStatus()
{
    LoginWindow *login = loginWindow();
    return login ? login->findChild<QLabel *>("label_info")->text() : QString();
}

QPushButton *LoginHarness::loginButton()
{
    return loginWindow()->findChild<QPushButton *>("pushButton_login");
}

QLabel *LoginHarness::connectionLabel() const
{
    return mainWindow->connectionStatus();
}

QByteArray LoginHarness::scrambledReply(const QJsonObject &payload)
{
    return FakeLogin::scrambledReply(payload);
}
