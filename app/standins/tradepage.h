#pragma once

// Stand-in for the trading page of the trading automation, until it is
// built: the members, signals and slots the main window uses; a centred
// label says the page is not built yet. GUI thread only.
//
// Names follow the trading page's own: boughtCount (the shell's buyCount)
// and histories (the shell's closedTrades).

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

class TradePage : public QWidget
{
    Q_OBJECT
public:
    explicit TradePage(QWidget *parent = nullptr);

    void applyTheme() {}
    // Queues an order text; the stand-in only keeps the queue (nothing is
    // forwarded until the page is built).
    void updateServer(const QString &text) { commandQueue << text; }
    QStringList commandQueue;

    QListWidget *messageList = nullptr;
    // Holds "Custom/fixedAmount", written back unchanged at close.
    QLineEdit *fixedAmountEdit = nullptr;
    QCheckBox *realTradeBox = nullptr; // "允许实盘"; ticking it sets boughtCount to 0
    QCheckBox *forwardBox = nullptr;   // "启用转发"
    PositionList *positionModel = nullptr;
    PositionList *historyModel = nullptr;
    std::vector<PositionRecord> histories; // closed trades, newest first
    int boughtCount = 0;

    TradeBox *tradeBox = nullptr; // the order box

signals:
    void telltdx(const QString &code);
    void linknet(const QString &text, int kind);
    void dosavepositions(int row);
    void dodelpositions(int row);
    void doaddpositions();
    void ClearKelvaneView();

public slots:
    // A fraction button of the order box: the type command goes out at once.
    void sendTradeTypeToLinkNet(TradeType type, const Trade &trade);
};
