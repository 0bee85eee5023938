#pragma once

// The fake bar server the chart views dial: the data centre starts afresh,
// quick to retry and to give up on a dial, and gives a request the time the
// test names (far off, a slow machine times nothing out).

#include "chartview.h"
#include "fakebarserver.h"
#include "marketdatacenter.h"

#include <memory>

namespace TestSupport {

inline std::unique_ptr<FakeBarServer> listeningBarServer(int inFlightMs)
{
    MarketDataCenter::resetInstance();
    auto server = std::make_unique<FakeBarServer>();
    if (!server->listen())
        return nullptr;
    MarketDataCenter *mdc = MarketDataCenter::instance();
    mdc->setInFlightTimeout(inFlightMs);
    mdc->setRetryDelays(20, 200);
    mdc->setConnectTimeout(500);
    ChartView::setMarketServer(QStringLiteral("127.0.0.1"), server->port());
    return server;
}

} // namespace TestSupport
