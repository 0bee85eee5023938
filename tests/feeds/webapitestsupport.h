#pragma once

// Helpers shared by the web-API client tests.

#include "debugcapture.h"
#include "monitor.h"
#include "stocktable.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QStringList>
#include <QThread>
#include <QWriteLocker>


// A client on a thread of its own, as the main window runs it. It is
// deleted when its thread has finished, never inside a request of its own.
struct MonitorThread
{
    QThread thread;
    Monitor *monitor = new Monitor;

    MonitorThread()
    {
        QObject::connect(&thread, &QThread::finished, monitor, &QObject::deleteLater);
        monitor->moveToThread(&thread);
        thread.start();
    }
    ~MonitorThread()
    {
        thread.quit();
        thread.wait();
    }
    // As the main window's timer does: a queued call on the client's thread.
    void queue(int kind)
    {
        QMetaObject::invokeMethod(monitor, "getdatas", Qt::QueuedConnection, Q_ARG(int, kind));
    }
};

// A stock record for the in-memory table.
struct TestStock
{
    QString code;
    QString name;
    QString industry;
    QString nvt3arrs;
};

// Replaces the stock table with these records, in this order.
inline void setStockTable(const QVector<TestStock> &stocks)
{
    QWriteLocker lock(&stockTableLock);
    stockList.clear();
    stockMap.clear();
    for (const TestStock &t : stocks) {
        Stock &s = stockMap[t.code];
        s.code = t.code;
        s.name = t.name;
        s.industry = t.industry;
        s.nvt3arrs = t.nvt3arrs;
        stockList.push_back(&s);
    }
}

inline QByteArray jsonBytes(const QJsonArray &a)
{
    return QJsonDocument(a).toJson(QJsonDocument::Compact);
}

inline QByteArray jsonBytes(const QJsonObject &o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}
