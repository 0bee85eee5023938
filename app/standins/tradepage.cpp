#include "tradepage.h"

#include "globals.h"
#include "standinlabel.h"
#include "tradebox.h"

#include <QLabel>
#include <QCheckBox>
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
    if (tradeSettings)
        fixedAmountEdit->setText(tradeSettings->value(QStringLiteral("Custom/fixedAmount")).toString());
    realTradeBox = new QCheckBox(QStringLiteral("允许实盘"), this);
    forwardBox = new QCheckBox(QStringLiteral("启用转发"), this);
    messageList->hide();
    fixedAmountEdit->hide();
    realTradeBox->hide();
    forwardBox->hide();
    tradeBox = new TradeBox(this);
    tradeBox->hide();
}
