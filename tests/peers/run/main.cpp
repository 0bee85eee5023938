// kelvane_fakes: the loopback fake servers of the tests, run by hand so that
// the program can be tried without the real servers. It puts the fixture
// stock database into the program's folder (data/nvtinfo.sq, when there is
// none yet), prints the config_trade.ini lines that point the program here
// and serves until killed: the web API (model list and login as user
// "alice" with any password), the account server (answers each client's
// login), the quote stream, the bar server and the K-line gateway (day bars
// of the fixture stocks).

#include "fakeaccountserver.h"
#include "fakebarserver.h"
#include "fakeklinegateway.h"
#include "fakelogin.h"
#include "fakequoteserver.h"
#include "fakewebapi.h"
#include "stockdbfixture.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>

namespace {

// The account link's login answer; flag 0: not logged in elsewhere.
constexpr quint16 loginKind = 67;

struct PortOption
{
    const char *name;
    const char *what;
    quint16 port;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);

    // The program's own defaults, but the web API's (https on the real one).
    PortOption ports[] = {{"webapi-port", "web API (http)", 8080},
                          {"account-port", "account server", 5566},
                          {"quote-port", "quote stream", 5567},
                          {"bar-port", "bar server", 5558},
                          {"gateway-port", "K-line gateway", 8012}};
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Fake servers on 127.0.0.1 for trying kelvane by hand. Log in as alice with any password."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("programdir"),
                                 QStringLiteral("The folder of the kelvane program (build/app): data/nvtinfo.sq goes there."));
    for (const PortOption &p : ports)
        parser.addOption(QCommandLineOption(QString::fromLatin1(p.name),
                                            QStringLiteral("Port of the %1 (default %2).")
                                                .arg(QString::fromLatin1(p.what))
                                                .arg(p.port),
                                            QStringLiteral("port")));
    parser.process(app);
    if (parser.positionalArguments().size() != 1)
        parser.showHelp(2);
    for (PortOption &p : ports) {
        const QString value = parser.value(QString::fromLatin1(p.name));
        if (value.isEmpty())
            continue;
        bool ok = false;
        const int n = value.toInt(&ok);
        // The program dials ports 1 to 65534 only.
        if (!ok || n < 1 || n > 65534) {
            err << "--" << p.name << ": not a port from 1 to 65534: " << value << Qt::endl;
            return 2;
        }
        p.port = quint16(n);
    }

    const QString dir = QDir(parser.positionalArguments().first()).absolutePath();
    if (!QFileInfo(dir).isDir()) {
        err << "No such folder: " << dir << Qt::endl;
        return 2;
    }
    const QString db = QDir(dir).filePath(QStringLiteral("data/nvtinfo.sq"));
    if (QFileInfo::exists(db)) {
        out << "Keeping the stock database " << db << Qt::endl;
    } else if (StockDbFixture::create(dir).isEmpty()) {
        err << "Cannot write " << db << Qt::endl;
        return 1;
    } else {
        out << "Wrote the fixture stock database " << db << Qt::endl;
    }

    FakeWebApi api;
    FakeAccountServer account;
    FakeQuoteServer quotes;
    FakeBarServer bars;
    FakeKlineGateway gateway;
    const bool listening[] = {api.listen(ports[0].port), account.listen(ports[1].port),
                              quotes.listen(ports[2].port), bars.listen(QHostAddress::LocalHost, ports[3].port),
                              gateway.listen(ports[4].port)};
    for (int i = 0; i < 5; ++i) {
        if (!listening[i]) {
            err << "Cannot listen on 127.0.0.1:" << ports[i].port << " (" << ports[i].what
                << "); choose another with --" << ports[i].name << Qt::endl;
            return 1;
        }
    }

    FakeLogin::serve(api, FakeLogin::upgradeEntry(api.baseUrl()), FakeLogin::loginPayload());

    // Each new link sends its client line first; the answer lets it in.
    bool answered = false;
    QObject::connect(&account, &FakeTcpPeer::clientConnected, [&] { answered = false; });
    QObject::connect(&account, &FakeTcpPeer::dataReceived, [&] {
        if (answered)
            return;
        answered = true;
        account.sendPacket(loginKind, QByteArray(), 0, quint32(QDateTime::currentSecsSinceEpoch()));
        out << "Account server: client logged in" << Qt::endl;
    });

    // Day bars of the listed stocks of the fixture around the model date:
    // the training room opens on the day the program's data are of.
    const QDate modelDay = QDate::fromString(QString::fromLatin1(FakeLogin::modelDate), Qt::ISODate);
    const QVector<QDate> days = FakeKlineGateway::weekdays(modelDay.addDays(-90), 120);
    double firstClose = 8;
    for (const StockDbFixture::Row &row : StockDbFixture::defaultRows()) {
        if (row.stop || row.name.contains(QLatin1String("ST")) || row.name == QLatin1String("-"))
            continue;
        const QString market = row.code.startsWith(QLatin1Char('6')) ? QStringLiteral("sh") : QStringLiteral("sz");
        gateway.setDayHistory(market, row.code, days, firstClose);
        bars.setBars(51, row.code.toUInt(), 4, FakeBarServer::daySeries(days.first(), days.size()));
        firstClose += 2;
    }

    out << "\nServing on 127.0.0.1. Put these lines into config_trade.ini in the program's working "
           "directory (run/ with scripts/run.sh), then log in as alice with any password:\n\n"
        << "[Setup]\nselect=1\nloginkey=" << FakeLogin::keyHex << "\nlasttime=" << FakeLogin::modelDate
        << "\n[Server]\nwebapi=" << api.baseUrl() << "\naccountport=" << account.port()
        << "\nquoteport=" << quotes.port() << "\nbarport=" << bars.port() << "\ngatewayport=" << gateway.port()
        << "\n\nStop with Ctrl+C." << Qt::endl;
    return app.exec();
}
