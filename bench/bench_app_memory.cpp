/*
 * Measures the resident memory of this process after a complete login with the real main window.
 * The bench starts the peers, prepares the stock database and the settings that point at them,
 * then fills in the login form and clicks its button. It waits until the market page's chart has
 * bars and reads the memory again. The order matters, since the window is built on the settings
 * and database made before it. A wait or setup check that fails ends the run with a line of value
 * 0 naming the step.
 */
#include "clock.h"
#include "bench.h"

#include "chartview.h"
#include "embeddednavchartpanel.h"
#include "fakeaccountserver.h"
#include "fakebarserver.h"
#include "fakeklinegateway.h"
#include "fakequoteserver.h"
#include "fakewebapi.h"
#include "globals.h"
#include "loginwindow.h"
#include "mainwindow.h"
#include "marketpage.h"
#include "netcomm.h"
#include "stockdbfixture.h"
#include "stocksqlmng.h"

#include <QApplication>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>

#include <memory>

// What the workstation holds once a user is logged in: the whole main
// window on the market page with its chart showing an index, against the
// loopback peers, in this process (the bench's own part is small).

namespace {

// A key of 26 bytes for the login reply; the program ships none.
const char *const benchKeyHex = "a1b2c3d4e5f60718293a4b5c6d7e8f90a1b2c3d4e5f60718293a";

QByteArray compact(const QJsonObject &o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Each payload byte is XORed with the key byte at the same index, wrapping round: with 26 key
// bytes, payload byte 26 meets key byte 0 again. The result goes out as base64 under "data". The
// key must be the one stored in Setup/loginkey below, or the reply cannot be read back.
QByteArray scrambledLoginReply()
{
    const QJsonObject payload{{"success", true},
                              {"login_token", "tok-1"},
                              {"userinfo", QJsonObject{{"username", "alice"}, {"role", 3}, {"mobile", QString()}}}};
    const QByteArray key = QByteArray::fromHex(benchKeyHex);
    QByteArray bytes = compact(payload);
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(bytes[i] ^ key[i % key.size()]);
    return compact(QJsonObject{{"data", QString::fromLatin1(bytes.toBase64())}});
}

// Reads the VmRSS line, whose figure is in kB: 153600 kB gives 150. Returns -1 where the file
// cannot be opened or has no such line.
double residentMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    }
    return -1;
}

// Picks by type alone and does not test visibility; null when there is no such window.
LoginWindow *shownLoginWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *login = qobject_cast<LoginWindow *>(w))
            return login;
    }
    return nullptr;
}

// Gives an empty text while the window or its label does not exist, so it can be polled from the
// start.
QString loginStatus()
{
    LoginWindow *login = shownLoginWindow();
    auto *label = login ? login->findChild<QLabel *>(QStringLiteral("label_info")) : nullptr;
    return label ? label->text() : QString();
}

QJsonArray dayBars(const QString &market, const QString &code, int count)
{
    QJsonArray bars;
    QDate day(2024, 1, 2);
    // Here i counts bars, not days: a weekend moves the date on but leaves i alone. The start is a
    // Tuesday, so bars 0 to 3 fall on Tuesday to Friday at 3000 to 3003, and bar 4 on the next
    // Monday at 3004.
    for (int i = 0; i < count; day = day.addDays(1)) {
        if (day.dayOfWeek() > 5)
            continue;
        const double c = 3000 + i;
        bars.append(FakeKlineGateway::bar(market, code, QStringLiteral("1d"),
                                          Clock::at(day, QTime(0, 0)).toMSecsSinceEpoch(), c, c + 5, c - 5, c,
                                          5000, 40000, true));
        ++i;
    }
    return bars;
}

} // namespace

KELVANE_BENCH("app.memory")
{
    // Taken before the peers and the database exist, so their memory counts in the later figure.
    const double before = residentMb();
    FakeWebApi api;
    FakeAccountServer account;
    FakeQuoteServer quotes;
    FakeBarServer bars;
    FakeKlineGateway gateway;
    // The peers have to be listening before the settings are written, because those take their
    // ports and base address.
    if (!api.listen() || !account.listen() || !quotes.listen() || !bars.listen() || !gateway.listen()) {
        Bench::report(QStringLiteral("the loopback peers did not start"), 0, QString());
        return;
    }
    gateway.setHistory(QStringLiteral("sh"), QStringLiteral("999999"), QStringLiteral("1d"),
                       dayBars(QStringLiteral("sh"), QStringLiteral("999999"), 240));
    // Closed first, so no connection is held on a database while the fixture lays out its own.
    StockSqlMng::closeDatabase();
    if (StockDbFixture::create(appDirPath).isEmpty()) {
        Bench::report(QStringLiteral("no stock database"), 0, QString());
        return;
    }

    const QJsonObject upgrade{{"modeldate", "2024-01-04"}, {"updateinfo", QString(api.baseUrl() + "info")},
                              {"updateurl", QString(api.baseUrl() + "pkg")}, {"newversion", 1},
                              {"repairevent", ""}, {"announce", ""}, {"popmsg", ""}, {"klinesrv", "127.0.0.1"}};
    api.setRoute(QStringLiteral("api/modellist"), 200, compact(QJsonObject{{"upgrade", QJsonArray{upgrade}}}));
    api.setRoute(QStringLiteral("api/login"), 200, scrambledLoginReply());
    api.setRoute(QStringLiteral("api/set-online"), 200, "{}");
    api.setRoute(QStringLiteral("api/set-offline"), 200, "{}");
    api.setRoute(QStringLiteral("api/adjust-data"), 200, R"({"adjust_data":{}})");
    tradeSettings->setValue("Setup/select", 1);
    tradeSettings->setValue("Setup/loginkey", QString::fromLatin1(benchKeyHex));
    tradeSettings->setValue("Setup/lasttime", "2024-01-04");
    tradeSettings->setValue("Server/webapi", api.baseUrl());
    tradeSettings->setValue("Server/site", "https://site.example.net");
    tradeSettings->setValue("Server/accountport", account.port());
    tradeSettings->setValue("Server/quoteport", quotes.port());
    tradeSettings->setValue("Server/barport", bars.port());
    tradeSettings->setValue("Server/gateway", "127.0.0.1");
    tradeSettings->setValue("Server/gatewayport", gateway.port());
    // Puts the values on disk before the window is built.
    tradeSettings->sync();

    // Declared after the peers, so an early return destroys the window first, while they still
    // exist.
    auto window = std::make_unique<MainWindow>(nullptr, LoginWindow::Startup::Skip);
    window->resize(1500, 860);
    // qWaitFor keeps handling events while it polls, so the login can move forward during the
    // wait.
    if (!QTest::qWaitFor([] { return loginStatus() == QStringLiteral("准备就绪"); }, 10000)) {
        Bench::report(QStringLiteral("the login window never got ready"), 0, QString());
        return;
    }
    // The pointer is used again in the wait for the chart, so the login window must still exist
    // after login, hidden and not deleted.
    LoginWindow *login = shownLoginWindow();
    login->findChild<QLineEdit *>(QStringLiteral("lineEdit_username"))->setText(QStringLiteral("alice"));
    login->findChild<QLineEdit *>(QStringLiteral("lineEdit_password"))->setText(QStringLiteral("pw"));
    login->findChild<QPushButton *>(QStringLiteral("pushButton_login"))->click();
    if (!account.waitForClient(5000) || !account.waitForReceived(1)) {
        Bench::report(QStringLiteral("the account link never came"), 0, QString());
        return;
    }
    // The login answer is sent only once the client has connected and something has arrived from
    // it.
    account.sendPacket(netKindLogin, QByteArray(), 0, 1717372800);
    auto *market = window->findChild<MarketPage *>();
    EmbeddedNavChartPanel *panel = market ? market->embeddedChartPanel() : nullptr;
    // A page or panel that was not found leaves panel null; the wait then runs out and the failure
    // is reported below.
    const bool shown = QTest::qWaitFor(
        [&] {
            return window->isVisible() && !login->isVisible() && panel && panel->isVisible()
                && panel->view()->barCount() > 0;
        },
        10000);
    if (!shown) {
        Bench::report(QStringLiteral("the market page's chart never showed bars"), 0, QString());
        return;
    }
    QTest::qWait(500); // let the first quotes and repaints land
    const double after = residentMb();
    Bench::report(QStringLiteral("resident after login, market page and its chart shown"), after, QStringLiteral("MB"),
                  QStringLiteral("%1 MB before the window; goal 150").arg(before, 0, 'f', 1));
    // The window goes before the database closes, so nothing in it can still be using the
    // connection.
    window.reset();
    StockSqlMng::closeDatabase();
}
