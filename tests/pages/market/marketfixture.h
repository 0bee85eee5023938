#pragma once

// Stock tables, the scanner's share of the strength list and small view
// helpers for the market page tests.

#include "chartview.h"
#include "datafile.h"
#include "fightpage.h"
#include "globals.h"
#include "heldport.h"
#include "marketstate.h"
#include "stocktable.h"
#include "strengthlist.h"
#include "stockdbfixture.h"
#include "stocksqlmng.h"
#include "testmain.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QMutexLocker>
#include <QReadLocker>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include <algorithm>
#include <vector>

namespace MarketFixture {

// The page's chart views ask the bar server at once: a local port held
// closed, never what listens on the machine's own bar port.
inline void pointBarServerNowhere()
{
    static HeldPort closed;
    ChartView::setMarketServer(QStringLiteral("127.0.0.1"), closed.port());
}

// A local port held closed for the gateways the page's charts ask at once.
inline quint16 closedGatewayPort()
{
    static HeldPort closed;
    return closed.port();
}

inline Stock stock(const QString &code, float inc, int id, const QString &name = QString())
{
    Stock s;
    s.id = id;
    s.code = code;
    s.name = name.isEmpty() ? QStringLiteral("股") + code : name;
    s.inc = inc;
    s.price = 10.f;
    s.currentPrice = 10.f;
    s.market = code.startsWith(QLatin1String("30")) ? 1 : code.startsWith(QLatin1String("68")) ? 2 : 0;
    s.industry = QStringLiteral("银行");
    s.nvt2arrs = QStringLiteral("金融");
    return s;
}

// Installs records as the stock table, as a reload does.
inline void install(const std::vector<Stock> &stocks)
{
    size_t ids = 0;
    for (const Stock &s : stocks)
        ids = std::max(ids, size_t(s.id) + 1);
    replaceStockTable(stocks, ids);
}

// Five main-board stocks 600001 … 600005 (ids 1 … 5) with the changes given.
inline void installFive(const std::vector<float> &incs = {5.f, 6.f, 7.f, 8.f, 9.f})
{
    std::vector<Stock> stocks;
    for (int i = 0; i < 5; ++i)
        stocks.push_back(stock(QStringLiteral("60000%1").arg(i + 1), incs[size_t(i)], i + 1));
    install(stocks);
}

// The 通达信 folder in the program folder, with the reserve pool's block
// file "bbc" holding text (one "<market digit><code>" a line).
inline bool writeReservePool(const QByteArray &text)
{
    tdxDirPath = TestSupport::programDir() + QStringLiteral("/tdx/");
    QDir().mkpath(tdxDirPath.value() + QStringLiteral("T0002/blocknew"));
    QFile file(tdxDirPath.value() + QStringLiteral("T0002/blocknew/bbc.blk"));
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// The fixture's stock database, opened and loaded as the stock table, and
// the reserve pool holding reserve.
inline bool openStockDatabase(const QByteArray &reserve)
{
    StockSqlMng::closeDatabase();
    if (StockDbFixture::create(TestSupport::programDir()).isEmpty())
        return false;
    StockSqlMng().openDatabase();
    StockSqlMng().loadStocks();
    return writeReservePool(reserve);
}

// The buy-point monitor's lists and pool empty, its filters off and the
// market choice 全部, as at a start.
inline void resetFightLists()
{
    {
        QMutexLocker lock(&fightListsMutex);
        for (StockPtrList &list : fightLists)
            list.clear();
    }
    reservePool.clear();
    fightMarketFilterOn = fightStopFallFilterOn = false;
    marketBoardFilter = 2;
}

inline Stock *loaded(const QString &code)
{
    return &stockMap.at(code);
}

// What the realtime scanner does with the strength list each second.
inline void scannerShare(int tradingMinute)
{
    const float lower = strengthLowerBound, upper = strengthUpperBound, moveOut = strengthMoveOutBound;
    QReadLocker tableLock(&stockTableLock);
    QMutexLocker listLock(&strengthListMutex);
    for (auto it = strengthList.begin(); it != strengthList.end();) {
        Stock *s = *it;
        if (s->strengthMinutes == 999 && tradingMinute != 999)
            s->strengthMinutes = tradingMinute;
        if (s->inc < moveOut || s->inc > upper) {
            s->inStrengthList = false;
            s->monitorMark = false;
            it = strengthList.erase(it);
        } else {
            ++it;
        }
    }
    for (Stock *s : stockList) {
        if (strengthRangeAdmits(*s, lower, upper) && !s->inStrengthList) {
            s->inStrengthList = true;
            s->strengthMinutes = tradingMinute;
            strengthList.push_back(s);
        }
    }
}

inline QStringList strengthCodes()
{
    QMutexLocker lock(&strengthListMutex);
    QStringList codes;
    for (const Stock *s : strengthList)
        codes << s->code;
    return codes;
}

inline QStringList codes(const std::vector<Stock *> &list)
{
    QStringList out;
    for (const Stock *s : list)
        out << s->code;
    return out;
}

// The codes of the stocks whose flag is set, in table order.
inline QStringList flagged(bool Stock::*flag)
{
    QStringList out;
    for (const Stock *s : stockList)
        if (s->*flag)
            out << s->code;
    return out;
}

inline QStringList column(const QAbstractItemModel *m, int col)
{
    QStringList texts;
    for (int r = 0; r < m->rowCount(); ++r)
        texts << m->index(r, col).data().toString();
    return texts;
}

// Shows and activates a page's window (a header takes clicks only inside
// laid-out sections; focus moves only in an active window). Show it before
// watching signals: a view that gets the focus makes its first row current.
inline void showWindow(QWidget *w)
{
    w->window()->resize(1200, 600);
    w->window()->show();
    QApplication::setActiveWindow(w->window());
    if (!QTest::qWaitForWindowActive(w->window()))
        qWarning("the window did not become active");
}

// A click on a header section, as the user makes it.
inline void clickHeader(QTableView *view, int section)
{
    if (!view->window()->isVisible())
        showWindow(view);
    QHeaderView *header = view->horizontalHeader();
    const QPoint at(header->sectionViewportPosition(section) + header->sectionSize(section) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

inline void pressKey(QTableView *view, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(view, key, modifiers);
}

} // namespace MarketFixture
