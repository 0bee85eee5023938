/*
 * Builds a page that shows one label, while its other widgets are created hidden for the main
 * window to reach through public members. Starting values are read from tradeSettings if it
 * exists, and order commands leave as text through the linknet signal.
 */
#include "tradepage.h"

#include "globals.h"
#include "positionlist.h"
#include "standinlabel.h"
#include "tradebox.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSettings>
#include <QVBoxLayout>

TradePage::TradePage(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(makeStandInLabel(QStringLiteral("交易"), this));
    messageList = new QListWidget(this);
    fixedAmountEdit = new QLineEdit(this);
    // The close writes the field back; it starts from the stored value so a
    // run that never touched it keeps the user's amount.
    if (tradeSettings) {
        // A missing key reads as empty text here and as 0 for the two numbers below.
        fixedAmountEdit->setText(tradeSettings->value(QStringLiteral("Custom/fixedAmount")).toString());
        tradeTotalBuy = tradeSettings->value(QStringLiteral("Trade/totalbuy")).toInt();
        tradeBuyNums = tradeSettings->value(QStringLiteral("Trade/buynums")).toInt();
    }
    realTradeBox = new QCheckBox(QStringLiteral("允许实盘"), this);
    forwardBox = new QCheckBox(QStringLiteral("启用转发"), this);
    // Unticking leaves boughtCount as it stands.
    connect(realTradeBox, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            boughtCount = 0;
    });
    positionModel = new PositionList(this);
    historyModel = new PositionList(this);
    messageList->hide();
    fixedAmountEdit->hide();
    realTradeBox->hide();
    forwardBox->hide();
    tradeBox = new TradeBox(this);
    tradeBox->hide();
}

// Only emits: the command goes nowhere unless something is connected to linknet.
void TradePage::sendTradeTypeToLinkNet(TradeType type, const Trade &trade)
{
    emit linknet(formatTradeCommand(type, trade), 3);
}
