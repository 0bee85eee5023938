#pragma once

// Stand-in for the realtime scanner of the trading automation, until that
// is built: the main window makes it, moves it to scannerThread and drives
// it through command(int). It does nothing yet.

#include <QObject>
#include <QString>

struct Stock;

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
    // The ladder asks for a day's model buffer for one of its windows.
    void reqmodelbuffer(const QString &date, int window) { Q_UNUSED(date) Q_UNUSED(window) }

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
