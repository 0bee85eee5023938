// Screenshots of the navigation page with the real browser engine: a local
// plug-in page in each layout, and window 2 as the live chart fed by a
// stand-in K-line gateway. Hand-run under Xvfb (run-navshot.sh).

#include "browserbackendfactory.h"
#include "chartview.h"
#include "custompage.h"
#include "fakebarserver.h"
#include "fakeklinegateway.h"
#include "globals.h"
#include "serverendpoints.h"
#include "stocktable.h"

#include <QApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QPixmap>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

void writeFile(const QString &path, const QString &text)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(text.toUtf8());
}

// Fills the shared page frame: the title goes in twice, as the tab title and as the heading. The
// three-argument arg replaces in one pass, so a % sequence inside the body is left alone.
QString page(const QString &title, const QString &colour, const QString &body)
{
    return QStringLiteral(
               "<!doctype html><html><head><meta charset=\"utf-8\"><title>%1</title><style>"
               "body{font-family:'Noto Sans CJK SC',sans-serif;background:%2;color:#eee;margin:12px}"
               "a{color:#7cc4ff} .box{border:1px solid #666;padding:8px;margin:8px 0;border-radius:4px}"
               "</style></head><body><h2>%1</h2>%3</body></html>")
        .arg(title, colour, body);
}

void installStocks()
{
    std::vector<Stock> records;
    auto add = [&](int id, const char *code, const char *name, float price, float preclose) {
        Stock s;
        s.id = id;
        s.code = QString::fromUtf8(code);
        s.name = QString::fromUtf8(name);
        s.price = s.currentPrice = price;
        s.preclose = preclose;
        records.push_back(s);
    };
    add(1, "600000", "浦发银行", 11.55f, 11.43f);
    add(2, "600519", "贵州茅台", 1500.0f, 1490.0f);
    replaceStockTable(std::move(records), 4, true);
}

// Makes n daily bars on weekdays, ending before today. The start lies 1.5 n calendar days back:
// for n = 200 that is 300 days with at least 214 weekdays, so the count is reached in time. A
// larger share of skipped days would need an earlier start.
QJsonArray days(const QString &market, const QString &code, int n, double base)
{
    QJsonArray bars;
    QDate day = QDate::currentDate().addDays(-int(n * 1.5));
    double close = base;
    // The size of the array ends the loop, not i. A skipped weekend still advances both the day
    // and i, so i counts calendar days and the waves below jump a little over each weekend.
    for (int i = 0; bars.size() < n; day = day.addDays(1), ++i) {
        if (day.dayOfWeek() > 5)
            continue;
        // Each bar opens at the close before it, so the series has no gaps; a day moves the close
        // by 3% at most.
        const double open = close;
        close = open * (1 + 0.02 * std::sin(i * 0.37) + 0.01 * std::cos(i * 1.3));
        // Midnight in Shanghai, whatever zone the machine runs in; local midnight elsewhere could
        // fall on another trading date.
        const qint64 ms = QDateTime(day, QTime(0, 0), QTimeZone("Asia/Shanghai")).toMSecsSinceEpoch();
        bars.append(FakeKlineGateway::bar(market, code, QStringLiteral("1d"), ms, open, std::max(open, close) * 1.01,
                                          std::min(open, close) * 0.99, close, 1e6 + 1e5 * i, 1e8, true));
    }
    return bars;
}

// Saves what the window shows and returns whether the file was written. The fixed wait gives the
// web pages and the chart time to load and paint, since nothing here signals that they are done.
bool shoot(CustomPage &nav, const QString &path)
{
    QTest::qWait(4000);
    // The engine draws in a GL surface; the screen holds what a person sees.
    QPixmap shot = nav.screen()->grabWindow(nav.winId());
    // A platform that can't read the screen gives a null pixmap; the widget then draws itself,
    // possibly without the engine's surface.
    if (shot.isNull())
        shot = nav.grab();
    const bool ok = shot.save(path);
    std::printf("%s %s\n", ok ? "saved" : "FAILED", qPrintable(path));
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    // As the program starts: raster windows, the engine loaded late.
    QApplication::setAttribute(Qt::AA_ForceRasterWidgets);
    QApplication app(argc, argv);
    // The module is looked up beside the executable, which applicationDirPath knows only once the
    // application object exists. The factory has to be in place before the first page makes a
    // browser.
    setBrowserBackendFactory(browserEngineModuleFactory(
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(KELVANE_WEBENGINE_MODULE))));
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();

    QTemporaryDir dir;
    appDirPath = dir.path();
    // Both settings live in the temporary folder, so a run starts empty. They must be open before
    // the first setValue below, and the folder outlives them because closeSettings runs before
    // main returns.
    openSettings(dir.path());
    publishUiScale(1.0, 1.0);
    applySkinColors(1);
    installStocks();

    const QString plugins = dir.filePath(QStringLiteral("plugins"));
    QDir().mkpath(plugins);
    writeFile(plugins + QStringLiteral("/index.html"),
              page(QStringLiteral("插件窗口 1"), QStringLiteral("#1b2430"),
                   QStringLiteral("<div class=box>跳转：<a href=\"jump2:second page.html\">窗口 2</a> · "
                                  "<a href=\"jump3:third.html\">窗口 3</a></div>"
                                  "<div class=box>Ctrl+点击 联动：<b>浦发银行</b>、<b>贵州茅台</b> 600519</div>"
                                  "<div class=box id=api>页面消息接口：检测中…</div>"
                                  "<script>document.getElementById('api').textContent = '页面消息接口：' + "
                                  "((window.chrome && window.chrome.webview) ? '可用' : '不可用');</script>")));
    // The blank in the file name is on purpose: window 2 loads it from the setting and the link in
    // window 1 names it unencoded.
    writeFile(plugins + QStringLiteral("/second page.html"),
              page(QStringLiteral("插件窗口 2"), QStringLiteral("#24301b"),
                   QStringLiteral("<p>本地页面，文件名含空格。</p>")));
    writeFile(plugins + QStringLiteral("/third.html"),
              page(QStringLiteral("插件窗口 3"), QStringLiteral("#301b24"),
                   QStringLiteral("<div class=box id=msg>等待程序推送的股票…</div><script>"
                                  "window.chrome.webview.addEventListener('message', function (e) {"
                                  "document.getElementById('msg').textContent = '收到：' + e.data.code + ' ' + e.data.reason; });"
                                  "</script>")));
    tradeSettings->setValue(QStringLiteral("Custom/customweb1"), QString(plugins + QStringLiteral("/index.html")));
    tradeSettings->setValue(QStringLiteral("Custom/customweb2"), QString(plugins + QStringLiteral("/second page.html")));
    tradeSettings->setValue(QStringLiteral("Custom/customweb3"), QString(plugins + QStringLiteral("/third.html")));

    FakeKlineGateway gateway;
    // Listen before port() is read for the endpoints.
    gateway.listen();
    marketServerHost = QStringLiteral("ws://127.0.0.1/gw");
    serverEndpoints.gatewayPort = gateway.port();
    gateway.setHistory(QStringLiteral("sh"), QStringLiteral("600000"), QStringLiteral("1d"),
                       days(QStringLiteral("sh"), QStringLiteral("600000"), 200, 10.0));
    gateway.setHistory(QStringLiteral("sh"), QStringLiteral("999999"), QStringLiteral("1d"),
                       days(QStringLiteral("sh"), QStringLiteral("999999"), 200, 3000.0));
    gateway.setHistory(QStringLiteral("sh"), QStringLiteral("000001"), QStringLiteral("1d"),
                       days(QStringLiteral("sh"), QStringLiteral("000001"), 200, 3000.0));

    // History of the chart from a stand-in bar server: 250 trading days.
    FakeBarServer bars;
    bars.listen();
    ChartView::setMarketServer(QStringLiteral("127.0.0.1"), bars.port());
    QByteArray records;
    {
        QDate day = QDate::currentDate().addDays(-360);
        double close = 1000;
        // Here i advances on weekdays only, so it counts records, unlike in days(). 360 calendar
        // days hold at least 256 weekdays, enough for the 250 wanted before today is reached.
        for (int i = 0; i < 250; day = day.addDays(1)) {
            if (day.dayOfWeek() > 5)
                continue;
            const double open = close;
            close = open * (1 + 0.025 * std::sin(i * 0.31) + 0.012 * std::cos(i * 1.7));
            const double high = std::max(open, close) * (1.004 + 0.006 * std::fabs(std::sin(i * 2.1)));
            const double low = std::min(open, close) * (0.996 - 0.006 * std::fabs(std::cos(i * 1.3)));
            // The date is packed as a number, so 5 January 2024 becomes 20240105. Prices are
            // rounded to whole numbers, and high and low are taken from open and close so that
            // they enclose both.
            records += FakeBarServer::dayRecord(day.year() * 10000 + day.month() * 100 + day.day(), qRound(open),
                                                qRound(high), qRound(low), qRound(close), float(close * 1e4),
                                                quint32(1e5 + 4e4 * std::fabs(std::sin(i * 0.9))));
            ++i;
        }
    }
    bars.setBars(51, 600000, 4, records);

    int failures = 0;
    // Each style gets a new page, with the settings stored before it is built. The chart is held
    // off so that window 2 shows its web page.
    for (int style : {1, 2, 3}) {
        tradeSettings->setValue(QStringLiteral("Custom/plugstyle"), style);
        tradeSettings->setValue(QStringLiteral("Custom/web2chart"), false);
        web2ChartEnabled = false;
        CustomPage nav;
        nav.resize(1400, 800);
        nav.show();
        QTest::qWaitForWindowExposed(&nav);
        nav.rebuildPlugins();
        // The third page has to load and attach its message listener before the stock is sent; a
        // message posted earlier would find nobody listening.
        if (style == 3) {
            QTest::qWait(3000);
            nav.onStockReceived(QStringLiteral("600000"), QStringLiteral("涨停"));
        }
        failures += !shoot(nav, out + QStringLiteral("/36-style%1.png").arg(style));
    }

    tradeSettings->setValue(QStringLiteral("Custom/plugstyle"), 3);
    tradeSettings->setValue(QStringLiteral("Custom/web2chart"), true);
    chartSettings->setValue(QStringLiteral("Custom/nav_main_code"), QStringLiteral("600000"));
    chartSettings->setValue(QStringLiteral("Custom/nav_main_name"), QStringLiteral("浦发银行"));
    {
        CustomPage nav;
        nav.resize(1500, 820);
        nav.show();
        QTest::qWaitForWindowExposed(&nav);
        nav.rebuildPlugins();
        failures += !shoot(nav, out + QStringLiteral("/36-web2chart.png"));
    }
    // The block above has already destroyed the last page, so no page is left using the settings
    // when they close. A single failed picture makes the exit code 1.
    closeSettings();
    return failures == 0 ? 0 : 1;
}
