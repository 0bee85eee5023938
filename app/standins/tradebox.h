#pragma once

// Stand-in for the trading page's order box, until the trading automation
// is built. Row it serves: the main window's updatecode() → updatecode()
// (the box re-reads currentTrade). GUI thread only.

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
};
