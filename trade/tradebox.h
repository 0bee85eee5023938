#pragma once

// Stand-in for the trading page's order box, until it is built: its
// signals, which the trading page wires to the order queue, and the row it
// serves: the main window's updatecode() → updatecode() (the box re-reads
// currentTrade). GUI thread only.

#include "tradecommand.h"

#include <QWidget>

class TradeBox : public QWidget
{
    Q_OBJECT
public:
    explicit TradeBox(QWidget *parent = nullptr) : QWidget(parent) {}

    // How often updatecode ran (what a test can see of the stand-in).
    int codeUpdates = 0;

public slots:
    void updatecode() { ++codeUpdates; }

signals:
    // A fraction button: the type command goes out at once.
    void tradenow(TradeType type, const Trade &trade);
    // 执行填单, 撤单 and 分仓.
    void exefill();
    void tradecancel();
    void buyfixed();
};
