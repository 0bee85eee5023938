/*
 * Creates the shared client on demand, registering the bar types first.
 */
#include "chartwjfrealtimeclient.h"

#include "klinedata.h"

#include <QCoreApplication>
#include <QMetaType>
#include <QPointer>

ChartWjfRealtimeClient::ChartWjfRealtimeClient(QObject *parent)
    : QObject(parent)
{
}

ChartWjfRealtimeClient *ChartWjfRealtimeClient::instance()
{
    // QPointer turns null when the application object deletes its child, so a later call never
    // returns a dangling pointer.
    static QPointer<ChartWjfRealtimeClient> client;
    if (!client) {
        qRegisterMetaType<ChartShow::KLineData>("ChartShow::KLineData");
        qRegisterMetaType<QVector<ChartShow::KLineData>>("QVector<ChartShow::KLineData>");
        client = new ChartWjfRealtimeClient(QCoreApplication::instance());
    }
    return client;
}
