#pragma once

// Stand-in for the trading page of the trading automation, until it is
// built: the members, signals and slots the main window uses; a centred
// label says the page is not built yet. GUI thread only.

#include "positionrecord.h"

#include <QString>
#include <QWidget>

#include <vector>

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
    // Queues an order text for the link; the stand-in drops it.
    void updateServer(const QString &text) { Q_UNUSED(text) }

    QListWidget *messageList = nullptr;
    // Holds "Custom/fixedAmount", written back unchanged at close.
    QLineEdit *fixedAmountEdit = nullptr;
    QCheckBox *realTradeBox = nullptr; // "允许实盘"
    QCheckBox *forwardBox = nullptr;   // "启用转发"
    std::vector<PositionRecord> closedTrades;
    int buyCount = 0;

    TradeBox *tradeBox = nullptr; // the order box

signals:
    void telltdx(const QString &code);
    void linknet(const QString &text, int kind);
    void dosavepositions(int row);
    void dodelpositions(int row);
    void doaddpositions();
    void ClearKelvaneView();
};
