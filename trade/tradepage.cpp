#include "tradepage.h"

#include "globals.h"
#include "positionlist.h"
#include "stockcode.h"
#include "stocktable.h"
#include "tradebox.h"
#include "tradesettings.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QReadLocker>
#include <QSettings>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The queue's pace: one command per tick.
constexpr int execIntervalMs = 200;

QString refusedOrderLine(QString command)
{
    command.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return QStringLiteral("代码无效，不下单：") + command;
}

} // namespace

TradePage::TradePage(QWidget *parent)
    : QWidget(parent)
{
    tradeBox = new TradeBox(this);
    tradeBox->hide();

    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(QStringLiteral("交易页面尚未完成"), this);
    label->setObjectName(QStringLiteral("standInLabel"));
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    messageList = new QListWidget(this);
    fixedAmountEdit = new QLineEdit(this);
    // The close writes the field back; it starts from the stored value so a
    // run that never touched it keeps the user's amount.
    if (tradeSettings)
        fixedAmountEdit->setText(tradeSettings->value(QStringLiteral("Custom/fixedAmount")).toString());
    readTradeSettingMirrors(tradeSettings);
    realTradeBox = new QCheckBox(QStringLiteral("允许实盘"), this);
    forwardBox = new QCheckBox(QStringLiteral("启用转发"), this);
    positionModel = new PositionList(this);
    historyModel = new PositionList(this);
    messageList->hide();
    fixedAmountEdit->hide();
    realTradeBox->hide();
    forwardBox->hide();

    execTimer = new QTimer(this);
    execTimer->setInterval(execIntervalMs);

    connect(realTradeBox, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            boughtCount = 0;
    });
    connect(forwardBox, &QCheckBox::toggled, this, &TradePage::setForwarding);
    connect(execTimer, &QTimer::timeout, this, &TradePage::exectrades);
    connect(tradeBox, &TradeBox::tradenow, this, &TradePage::sendTradeTypeToLinkNet);
    connect(tradeBox, &TradeBox::exefill, this, &TradePage::sendExeFillToLinkNet);
    connect(tradeBox, &TradeBox::tradecancel, this, &TradePage::on_Ths_cancel_clicked);
    connect(tradeBox, &TradeBox::buyfixed, this, &TradePage::buyfixed);
}

void TradePage::appendLog(const QString &text)
{
    messageList->addItem(text);
    messageList->setCurrentRow(messageList->count() - 1);
}

void TradePage::setForwarding(bool on)
{
    if (on) {
        appendLog(QStringLiteral("局域网下单转发已开启！"));
        execTimer->start(execIntervalMs);
    } else {
        execTimer->stop();
        appendLog(QStringLiteral("已关闭局域网下单转发!"));
    }
}

void TradePage::updateServer(const QString &command, int kind)
{
    Q_UNUSED(kind)
    commandQueue << command;
}

void TradePage::exectrades()
{
    // Stopped while the step runs, so a slow step never overlaps the next.
    execTimer->stop();
    if (!commandQueue.isEmpty()) {
        const QString command = commandQueue.takeFirst();
        const QStringList parts = command.split(signalSeparator, Qt::KeepEmptyParts);
        if (parts.size() >= 3 && parts.at(1) == signalWord) {
            const QString &payload = parts.at(2);
            if (StockCode::isSixDigits(payload.section(QLatin1Char('|'), 0, 0)))
                emit linknet(payload, 2);
            else
                appendLog(refusedOrderLine(command));
        } else {
            appendLog(command);
        }
    }
    execTimer->start(execIntervalMs);
}

QString TradePage::limitOrderPrice(int side, float *price) const
{
    *price = 0;
    if (side != 0)
        return QString();
    {
        QReadLocker lock(&stockTableLock);
        for (const Stock *s : stockList) {
            if (!s || s->code != currentTrade.code)
                continue;
            float p = float(double(s->currentPrice) * 1.015);
            if (p > s->limitUpPrice)
                p = s->limitUpPrice;
            // A single-price quote (call auction, sealed board) only fills
            // at the limit.
            if (s->singlePriceQuote)
                p = s->limitUpPrice;
            *price = p;
            break;
        }
    }
    return *price != 0 ? QString::number(double(*price), 'f', 2) : QString();
}

void TradePage::buyfixed()
{
    const QString code = currentTrade.code;
    if (code.isEmpty()) {
        appendLog(QStringLiteral("没有选中股票或者未连接通达信！"));
        return;
    }
    float price = 0;
    limitOrderPrice(0, &price);
    if (!(price > 0)) {
        appendLog(QStringLiteral("为0，下单价格出错！"));
        return;
    }
    const qint64 quantity = fixedAmountQuantity(fixedAmountEdit->text(), price);
    if (quantity <= 0) {
        appendLog(QStringLiteral("%1买入数量为0，请检查固定金额！").arg(code));
        return;
    }
    updateServer(buySignalText(code, double(price), quantity));
}

void TradePage::on_Ths_cancel_clicked()
{
    updateServer(cancelSignalText);
}

void TradePage::sendTradeTypeToLinkNet(TradeType type, const Trade &trade)
{
    const QString command = formatTradeCommand(type, trade);
    if (!StockCode::isSixDigits(trade.code)) {
        appendLog(refusedOrderLine(command));
        return;
    }
    emit linknet(command, 3);
}

void TradePage::sendExeFillToLinkNet()
{
    emit linknet(formatTradeCommand(TradeType::ExecuteFill, Trade()), 3);
}
