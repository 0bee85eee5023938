/*
 * Sets up the global state a navigation page reads and takes it down afterwards. NavPageRig fills
 * the stock table, installs scripted prompts, points the K-line gateway and the bar server at
 * local ports and empties both settings, all before a page exists. shownPage then hands out a page
 * whose plug-in windows are not built yet; a test stores its settings first and calls
 * rebuildPlugins itself.
 */
#include "navtesthelpers.h"

#include "chartview.h"
#include "custompage.h"
#include "globals.h"
#include "navshared.h"
#include "prompts.h"
#include "serverendpoints.h"
#include "stock.h"
#include "stocktable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTest>

#include <memory>

#include <vector>

FakeBrowsers::FakeBrowsers(bool readyOnCreate)
{
    // The factory captures this, so the object must stay where it was made. The list holds
    // QPointers: a fake deleted with its parent reads as null but still counts.
    scope = std::make_unique<ScopedBrowserBackendFactory>([this, readyOnCreate](QObject *parent) {
        auto *fake = new FakeBrowserBackend(parent);
        fake->readyOnCreate = readyOnCreate;
        made << fake;
        return fake;
    });
}

void installNavStockTable()
{
    std::vector<Stock> records;
    auto add = [&](int id, const char *code, const char *name, float price, float preclose) {
        Stock s;
        s.id = id;
        s.code = QString::fromUtf8(code);
        s.name = QString::fromUtf8(name);
        s.price = price;
        s.currentPrice = price;
        s.preclose = preclose;
        records.push_back(s);
    };
    add(1, "600000", "浦发银行", 11.55f, 11.43f);
    add(2, "000001", "平安银行", 10.00f, 10.00f);
    add(3, "300750", "宁德时代", 200.0f, 210.0f);
    add(4, "600519", "贵州茅台", 1500.0f, 1490.0f);
    replaceStockTable(std::move(records), 8, true);
}

void touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write("<html></html>");
}

NavPageRig::NavPageRig()
{
    installNavStockTable();
    Prompts::install(&prompts);
    // The port is read just below, so listening comes first; the result is kept for isReady.
    ready = gateway.listen();
    marketServerHost = QStringLiteral("ws://127.0.0.1/gw");
    serverEndpoints.gatewayPort = gateway.port();
    ChartView::setMarketServer(QStringLiteral("127.0.0.1"), barPort.port());
    wjfRealtimeEnabled = false;
    web2ChartEnabled = false;
    skinIndex = 1;
    applySkinColors(1);
    customWeb1Changed = customWeb2Changed = customWeb3Changed = false;
    tradeSettings->clear();
    chartSettings->clear();
}

NavPageRig::~NavPageRig()
{
    Prompts::install(nullptr);
    marketServerHost.clear();
    serverEndpoints = ServerEndpoints();
    web2ChartEnabled = false;
}

std::unique_ptr<CustomPage> NavPageRig::shownPage(int width) const
{
    auto page = std::make_unique<CustomPage>();
    page->resize(width, 600);
    page->show();
    if (!QTest::qWaitForWindowExposed(page.get()))
        return nullptr;
    return page;
}
