#pragma once

// Shared by the navigation tests: fake browser backends made through the
// program's factory, and a small stock table.

#include "browserbackendfactory.h"
#include "fakebrowserbackend.h"
#include "fakeklinegateway.h"
#include "heldport.h"
#include "scriptedprompts.h"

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

// A small page file at path (its folders made).
void touch(const QString &path);

class CustomPage;

// What a navigation page needs around it in a test: the stock table, fake
// browsers, scripted prompts, its K-line gateway a fake on 127.0.0.1 and its
// bar server a local port held closed; the chart off, the light skin, both
// settings files empty. Undone when it goes.
class NavPageRig
{
public:
    NavPageRig();
    ~NavPageRig();
    NavPageRig(const NavPageRig &) = delete;
    NavPageRig &operator=(const NavPageRig &) = delete;
    // The gateway listens.
    bool isReady() const { return ready; }
    // A page of that width, shown.
    std::unique_ptr<CustomPage> shownPage(int width = 1002) const;

    FakeBrowsers browsers;
    ScriptedPrompts prompts;

private:
    FakeKlineGateway gateway;
    HeldPort barPort;
    bool ready = false;
};
