#pragma once

// Stand-in for the realtime scanner of the trading automation, until that
// is built: the main window makes it, moves it to scannerThread and drives
// it through command(int). It does nothing yet but answer the ladder's
// model requests from modelMap.

#include "datafile.h"
#include "globals.h"
#include "stocktable.h"

#include <QList>
#include <QMap>
#include <QMutexLocker>
#include <QObject>
#include <QReadLocker>
#include <QString>

class ThreadRead : public QObject
{
    Q_OBJECT
public:
    explicit ThreadRead(QObject *parent = nullptr) : QObject(parent) {}

    // The models the scanner knows: name to stock positions in stockList (a
    // fixture until the scanner builds it); set before the thread runs.
    QMap<QString, QList<int>> modelMap;

    // Called directly by the data updates after a reload.
    void exportModelLists(const QString &date) { Q_UNUSED(date) }
    void modelDisplayNames() {}
    void classifyDailyModels() {}
    void countupdownlimit() {}
    void saveReservePool(const QString &date) { Q_UNUSED(date) }

public slots:
    // 1 realtime scan, 2 breadth recount.
    void command(int kind) { Q_UNUSED(kind) }
    // The ladder asks for a model's stocks in window 1..4: the window's
    // list gets them (STAR-market stocks only while starMarketEnabled is 1),
    // then updatemodelwin says whether to sort (0 for "备标池" and for a
    // model not in the map, which leaves the list empty).
    void reqmodelbuffer(const QString &name, int window)
    {
        if (window < 1 || window > 4)
            return;
        StockPtrList stocks;
        const auto it = modelMap.constFind(name);
        if (it != modelMap.constEnd()) {
            QReadLocker tableLock(&stockTableLock);
            for (int pos : *it) {
                if (pos < 0 || size_t(pos) >= stockList.size())
                    continue;
                Stock *s = stockList[size_t(pos)];
                if (s->market != 2 || starMarketEnabled == 1)
                    stocks.push_back(s);
            }
        }
        {
            QMutexLocker lock(&modelWindowStocksMutex);
            modelWindowStocks[size_t(window - 1)] = std::move(stocks);
        }
        emit updatemodelwin(window, it == modelMap.constEnd() || name == QStringLiteral("备标池") ? 0 : 1);
    }

signals:
    // What the scanner reports; the main window's page wiring connects them.
    // A stock name to announce on the local link (kind 4).
    void sendsound(const QString &text, int kind);
    void sortselfstock(int column);
    void StopFallFound(Stock *stock);
    void updatemarket();
    void zbready(const QString &text, int kind);
    void fqready(const QString &text);
    // A buy signal and a custom buy: the signal text and the stock's
    // position in stockList (-1: a note only).
    void showtrades(const QString &tradeinfo, int pos);
    void custombuy(const QString &tradeinfo, int pos);
    void updatemodelwin(int window, int count);
};
