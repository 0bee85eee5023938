#pragma once

// The trading page as the trading tests read and drive it.

#include "tradepage.h"

#include <QListWidget>
#include <QMetaObject>
#include <QStringList>
#include <QTest>

namespace TradeFixture {

// The page's 交易信息 log, oldest first.
inline QStringList logLines(const TradePage &page)
{
    QStringList lines;
    for (int i = 0; i < page.messageList->count(); ++i)
        lines << page.messageList->item(i)->text();
    return lines;
}

// One step of the queue, as the page's timer runs it.
inline void step(TradePage &page)
{
    QVERIFY(QMetaObject::invokeMethod(&page, "exectrades"));
}

} // namespace TradeFixture
