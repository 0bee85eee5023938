#pragma once

// Stand-in for the realtime scanner of the trading automation, until that
// is built: the main window makes it, moves it to scannerThread and drives
// it through command(int). It does nothing yet.

#include <QObject>
#include <QString>

class ThreadRead : public QObject
{
    Q_OBJECT
public:
    explicit ThreadRead(QObject *parent = nullptr) : QObject(parent) {}

    // Called directly by the data updates after a reload.
    void exportModelLists(const QString &date) { Q_UNUSED(date) }
    void modelDisplayNames() {}
    void classifyDailyModels() {}
    void countupdownlimit() {}
    void saveReservePool(const QString &date) { Q_UNUSED(date) }

public slots:
    // 1 realtime scan, 2 breadth recount.
    void command(int kind) { Q_UNUSED(kind) }

signals:
    // A stock name to announce on the local link (kind 4).
    void sendsound(const QString &text, int kind);
    // A buy signal and a custom buy: the signal text and the stock's
    // position in stockList (-1: a note only).
    void showtrades(const QString &tradeinfo, int pos);
    void custombuy(const QString &tradeinfo, int pos);
};
