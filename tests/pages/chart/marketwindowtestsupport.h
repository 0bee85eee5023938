#pragma once

// What the market chart window's tests share: a window on a gateway that
// answers nothing (or a FakeKlineGateway), settings cleared between tests,
// bars for the views, and mouse events with the buttons a drag holds.

#include "chartpagefeed.h"
#include "daybars.h"
#include "chartview.h"
#include "globals.h"
#include "heldport.h"
#include "marketchartwindow.h"
#include "netbars.h"
#include "serverendpoints.h"
#include "stocktable.h"

#include <QApplication>
#include <QDate>
#include <QMouseEvent>
#include <QPointer>
#include <QSettings>
#include <QWriteLocker>

#include <memory>

namespace MarketWindowTest {

// Every "chat/" key the window reads or writes.
inline void clearWindowSettings()
{
    chartSettings->remove(QStringLiteral("chat"));
    chartSettings->sync();
}

// The window's own gateway, and its views' bar server unless a test sets
// one, knock on a local port held closed unless a test gives them a peer:
// never on the machine's default ports.
inline void pointGatewayNowhere()
{
    static HeldPort closed;
    marketServerHost = QStringLiteral("127.0.0.1");
    serverEndpoints.gatewayPort = closed.port();
    serverEndpoints.barPort = closed.port();
}

inline void resetEndpoints()
{
    marketServerHost.clear();
    serverEndpoints = ServerEndpoints();
}

// A window that goes with the test; delete-on-close off, so a closed one
// can still be looked at.
inline std::unique_ptr<MarketChartWindow> makeWindow()
{
    auto w = std::make_unique<MarketChartWindow>();
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    return w;
}

// n day bars of weekdays from first on.
inline KLineList dayBars(int n, QDate first = QDate(2024, 1, 2))
{
    return TestSupport::risingDayBars(n, first);
}

// A mouse event as a drag sends it: global position from the widget,
// buttons held.
inline void sendMouse(QWidget *w, QEvent::Type type, const QPoint &pos, Qt::MouseButtons buttons,
                      Qt::MouseButton button = Qt::LeftButton)
{
    QMouseEvent e(type, pos, w->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// A stock record with a name and prices.
inline void setRecord(bool index, const QString &code, const QString &name, float preclose, float current)
{
    QWriteLocker lock(&stockTableLock);
    Stock &s = index ? indexMap[code] : stockMap[code];
    s.code = code;
    s.name = name;
    s.preclose = preclose;
    s.currentPrice = current;
    if (!index && std::find(stockList.begin(), stockList.end(), &s) == stockList.end())
        stockList.push_back(&s);
}

} // namespace MarketWindowTest
