#pragma once

// The scanner worker of the trading assistant. The main window makes one,
// moves it to scannerThread and drives it through command(int): 1 every
// market second (the realtime scan), 2 after each refresh of the market
// tables (the breadth count, then updatemarket).
//
// The realtime scan walks the stock table once a second. It keeps the
// limit-up page's strength list (prunes what left the band, appends what
// entered it) and the buy-point monitor's lists (fightLists: [0] dropped as
// weakened, [1] 一剑封喉, [2] 峰回路转, [3] 顺势而为), raises alerts (a sound
// line for the link peer, sortselfstock for the monitor) and buy signals
// (custombuy for the monitor's own volume and lower-break buys, showtrades
// for 一剑封喉 and 峰回路转). Each alert, list entry and buy is guarded by a
// mark on the stock record that the scan sets and never clears, so it
// happens at most once per stock until the stock table is loaded again or
// a new market day starts (startStockDay; the monitor's own buys with the
// settings that allowed them, dropDaySettings); a reload of the table and
// a restart on the same day keep them (carryDay, tactics.txt). A figure the
// day has not given yet (its open, high or volume, 0 on a new day) judges
// nothing, and neither does a stock whose previous close is not the day's
// own (dayPreclosesNow): the scan passes it by.
// A stock found in list 1 or 2 of the running day (fightListsDay) counts as
// listed there whatever its mark says (tactics.txt refills the lists after
// a restart); the day before's lists, standing until the day's clearing,
// list nothing. A stock the scan moves out to list 0 loses the monitor's
// arming marks.
//
// Locks: a pass holds stockTableLock for write (it writes the marks), then
// fightListsMutex, then strengthListMutex; it copies the hot industries
// under breadthMutex before it takes them. Signals carry copies (texts,
// positions, ids) and are emitted after every lock is released;
// StopFallFound carries the record, which lives as long as the program.
// Texts for the link peer (names, buy texts) have "|", CR and LF replaced.

#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

class DataFile;
struct Stock;

class ThreadRead : public QObject
{
    Q_OBJECT
public:
    explicit ThreadRead(QObject *parent = nullptr);
    ~ThreadRead() override;

    // One pass of the realtime tactic scan (command 1).
    void scanRealtimeSignals();

    // The daily models (dailymodels.cpp). The shell calls these directly on
    // the GUI thread after each day's data; reqmodelbuffer reads modelMap on
    // the scanner thread, so both sides hold modelMapMutex (after
    // stockTableLock, before modelWindowStocksMutex).
    //
    // Empties modelMap and enters every model the tables can ask for, each
    // with an empty list.
    void modelDisplayNames();
    // Sorts the stock table into the models: fills the lists of modelMap
    // afresh (stock ids in table order; 备标池 in the order of the 通达信
    // block "bbc").
    void classifyDailyModels();
    // Writes 备标池 as the reserve pool file of date (data/bbc/mystock_<date>.dat);
    // false when it was not written.
    bool saveReservePool(const QString &date);
    // Writes the day's pool files (data/mode/<date>/<key>.dat) and, while
    // tdxBlockExportEnabled, the four 通达信 custom blocks. A date that is no
    // plain file name writes nothing. Returns the files not written (each
    // file is replaced whole or left as it was); the date itself when it
    // wrote nothing for it.
    QStringList exportModelLists(const QString &date);

    // Model name → stock ids (Stock::id), found again in the table as it is
    // when read, so a reload between two classifications moves no list onto
    // other stocks; an id no longer in the table is skipped. Guard:
    // modelMapMutex.
    QMap<QString, QList<int>> modelMap;
    QMutex modelMapMutex;
    QString lastTradeText;              // the last buy text built
    QString statusText;                 // carried by showmsg

public slots:
    // 1 realtime scan; 2 breadth count, then updatemarket; any other number
    // showmsg with statusText.
    void command(int kind);
    // The market's breadth and its hot industries and concepts (store/breadth.h).
    // Runs on the scanner thread and, for a history date, on the GUI thread.
    void countupdownlimit();
    // The ladder asks for a model's stocks in window 1..4: the window's list
    // (modelWindowStocks) gets them, STAR-market stocks only while
    // starMarketEnabled is 1; then updatemodelwin says whether to sort (0 for
    // 备标池 and for a name not in modelMap, which leaves the list empty).
    // Any other window: nothing.
    void reqmodelbuffer(const QString &name, int window);

signals:
    void curprocess(int step, const QString &text); // declared, never raised
    void showmsg(const QString &text);
    void showstock();                               // declared, never raised
    void updatemodelwin(int window, int order);
    void updatemarket();
    void dealrealmodel(const QString &name, int kind); // declared, never raised
    // A buy of 一剑封喉 or 峰回路转: the text, the stock's position in
    // stockList (-1: a text only, no order) and its code, so the receiver
    // can tell when a reload moved another stock to that position.
    void showtrades(const QString &tradeinfo, int pos, const QString &code);
    // The 峰回路转 list (fightLists[2]) changed; the stock's name.
    void fqready(const QString &name);
    // The 一剑封喉 or 顺势而为 list changed: 0 added by 顺势而为, 1 added to
    // list 1, 3 dropped from list 1.
    void zbready(const QString &name, int kind);
    // A sound line for the link peer: the stock's name and kind 4.
    void sendsound(const QString &name, int kind);
    // An alert of the monitor's own settings: the stock's id.
    void sortselfstock(int id);
    // A buy of the monitor's own settings: the text, the position and the
    // code, as showtrades.
    void custombuy(const QString &tradeinfo, int pos, const QString &code);
    // A 顺势而为 find; the monitor appends it to fightLists[3].
    void StopFallFound(Stock *stock);

private:
    DataFile *dataFile = nullptr;
};
