/*
 * Restarts a running timer at its full interval on transfer progress in either direction, so only
 * a stall exhausts it.
 */
#include "silencetimeout.h"

#include <QNetworkReply>
#include <QTimer>

void restartOnTraffic(QNetworkReply *reply, QTimer *timer)
{
    const auto moved = [timer] {
        if (timer->isActive())
            timer->start();
    };
    QObject::connect(reply, &QNetworkReply::downloadProgress, timer, moved);
    QObject::connect(reply, &QNetworkReply::uploadProgress, timer, moved);
}
