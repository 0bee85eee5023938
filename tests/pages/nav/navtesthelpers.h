#pragma once

// Shared by the navigation tests: fake browser backends made through the
// program's factory, and a small stock table.

#include "browserbackendfactory.h"
#include "fakebrowserbackend.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <memory>

// Installs a factory of fake backends for its lifetime and keeps them.
class FakeBrowsers
{
public:
    explicit FakeBrowsers(bool readyOnCreate = true);
    FakeBrowserBackend *last() const { return made.isEmpty() ? nullptr : made.last().data(); }
    FakeBrowserBackend *at(int i) const { return made.value(i).data(); }
    int count() const { return made.size(); }

private:
    QList<QPointer<FakeBrowserBackend>> made;
    std::unique_ptr<ScopedBrowserBackendFactory> scope;
};

// 600000 浦发银行, 000001 平安银行, 300750 宁德时代, 600519 贵州茅台 and the
// seven index records.
void installNavStockTable();
