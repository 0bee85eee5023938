#pragma once

#include <QObject>

// The process-wide object chart pages touch at construction so that bars can
// travel through queued signals: the first instance() registers the meta
// types "ChartShow::KLineData" and "QVector<ChartShow::KLineData>". A child of
// the application object, made on the first call (GUI thread).
class ChartWjfRealtimeClient : public QObject
{
    Q_OBJECT
public:
    static ChartWjfRealtimeClient *instance();

private:
    explicit ChartWjfRealtimeClient(QObject *parent);
};
