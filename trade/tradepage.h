#pragma once

// The trading page: for now the order queue and the members the main window
// uses; a centred label says the rest of the page is not built yet. GUI
// thread only.
//
// The queue: commands (whole signal texts "威特策略：信号：<payload>") wait in
// commandQueue in arrival order; while 启用转发 is ticked, execTimer takes one
// every 200 ms and emits linknet(payload, 2). Commands queued while it is off
// wait for it. Texts that are no signal command go to the log list.
//
// Names: boughtCount (the shell's buyCount), histories (its closedTrades),
// messageList (the log list, logList), forwardBox (启用转发, forwardCheck).

#include "positionrecord.h"
#include "tradecommand.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <vector>

class PositionList;
class QCheckBox;
class TradeBox;
class QLineEdit;
class QListWidget;
class QTimer;

class TradePage : public QWidget
{
    Q_OBJECT
public:
    explicit TradePage(QWidget *parent = nullptr);

    void applyTheme() {}
    // Appends a line to the log list and makes it the current row.
    void appendLog(const QString &text);
    // The buy limit price of currentTrade's stock (side 0; other sides are
    // not used and give 0): current price × 1.015, capped at the limit-up
    // price, the limit-up price while the stock quotes a single price. The
    // price goes to *price; the text has two decimals, empty for 0 (no such
    // stock).
    QString limitOrderPrice(int side, float *price) const;

    QStringList commandQueue;
    QTimer *execTimer = nullptr;

    QListWidget *messageList = nullptr;
    // Holds "Custom/fixedAmount", written back unchanged at close.
    QLineEdit *fixedAmountEdit = nullptr;
    QCheckBox *realTradeBox = nullptr; // "允许实盘"; ticking it sets boughtCount to 0
    QCheckBox *forwardBox = nullptr;   // "启用转发": runs execTimer; unticked at every start
    PositionList *positionModel = nullptr;
    PositionList *historyModel = nullptr;
    std::vector<PositionRecord> histories; // closed trades, newest first
    int boughtCount = 0;

    TradeBox *tradeBox = nullptr; // the order box

signals:
    void telltdx(const QString &code);
    // A line for the link peer: kind 2 a signal payload, 3 a type command.
    void linknet(const QString &text, int kind);
    void dosavepositions(int row);
    void dodelpositions(int row);
    void doaddpositions();
    void ClearKelvaneView();

public slots:
    // Queues a command; the number is not used.
    void updateServer(const QString &command, int kind = 0);
    // A fixed-amount buy of currentTrade's stock at limitOrderPrice.
    void buyfixed();
    // 撤单: queues the cancel command.
    void on_Ths_cancel_clicked();
    // A fraction button of the order box: the type command goes out at once.
    void sendTradeTypeToLinkNet(TradeType type, const Trade &trade);
    // 执行填单: "10||0" at once.
    void sendExeFillToLinkNet();

private slots:
    // One queue step: the first command leaves (or is logged), and the
    // timer starts again.
    void exectrades();

private:
    void setForwarding(bool on);
};
