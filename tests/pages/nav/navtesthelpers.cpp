#include "navtesthelpers.h"

#include "stock.h"
#include "stocktable.h"

#include <vector>

FakeBrowsers::FakeBrowsers(bool readyOnCreate)
{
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
