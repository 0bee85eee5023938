// Trade signals, positions and the local link: the scanner's buy signals
// and the driver's sell signals become order texts for 威特, positions and
// closed trades are stored, and every line for the link peer leaves here.

#include "mainwindow.h"

#include "clock.h"
#include "configpage.h"
#include "globals.h"
#include "marketpage.h"
#include "orderbook.h"
#include "prices.h"
#include "prompts.h"
#include "stockcode.h"
#include "stocktable.h"
#include "tcpclientsocket.h"
#include "tradecommand.h"
#include "tradepage.h"
#include "tradesettings.h"

#include <QCheckBox>
#include <QHostAddress>
#include <QLineEdit>
#include <QMutexLocker>
#include <QReadLocker>
#include <QSignalBlocker>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Automatic buys above this price (80 yuan, in fen) are refused.
constexpr qint64 maxBuyFen = 8000;

// How long 通达信's echo of a code sent to it is awaited.
constexpr int codeEchoMs = 1000;

QDateTime tradeNow(const QDateTime &marketNow)
{
    return marketNow.isValid() ? marketNow : Clock::now();
}

// The stock fields a trade slot needs, copied under the table lock.
struct TradeStock
{
    QString code;
    QString name;
    qint32 id = 0;
    float currentPrice = 0;
    float limitUpPrice = 0;
    float limitDownPrice = 0;
    bool execute = false;     // either 执行 box of the buy-point monitor
    bool alertBought = false;
};

// Copies the stock; the caller holds the table lock.
void copyStock(const Stock &s, TradeStock *out)
{
    out->code = s.code;
    out->name = s.name;
    out->id = s.id;
    out->currentPrice = s.currentPrice;
    out->limitUpPrice = s.limitUpPrice;
    out->limitDownPrice = s.limitDownPrice;
    out->execute = s.fightExecute1 || s.fightExecute2;
    out->alertBought = alertBought(s);
}

// The stock at a stockList position, only while it still has the code the
// signal was raised for: a reload between the scan and this slot moves
// positions, and the order must not carry another stock's price.
bool stockAt(int pos, const QString &code, TradeStock *out)
{
    QReadLocker lock(&stockTableLock);
    if (pos < 0 || size_t(pos) >= stockList.size() || !stockList[size_t(pos)])
        return false;
    const Stock &s = *stockList[size_t(pos)];
    if (s.code != code)
        return false;
    copyStock(s, out);
    return true;
}

// The stock of a position: looked up and copied under one lock, and only
// when it is the stock the position names (same id, same code).
bool stockOfPosition(const PositionRecord &record, TradeStock *out)
{
    QReadLocker lock(&stockTableLock);
    const Stock *s = stockOfId(record.stockid);
    if (!s || s->id != record.stockid || s->code != record.code)
        return false;
    copyStock(*s, out);
    return true;
}

// Why no buy goes for a stock without a price (an order at 0 is no order,
// and its quantity endless), or empty when it has one.
QString unpricedBuy(const TradeStock &stock)
{
    if (Prices::priced(stock.currentPrice))
        return QString();
    return QStringLiteral("%1当前价格无效，不执行买入！").arg(stock.name);
}

// The log line of a line the link did not carry.
QString notSentLine(const QString &text, int kind)
{
    return QStringLiteral("局域网联动未连接，未发送：") + TcpClientSocket::formatLine(text, kind);
}

} // namespace

void MainWindow::tradeMessage(const QString &text)
{
    tradePage->appendLog(text);
}

void MainWindow::tradeLog(const QString &line)
{
    tradeMessage(line);
    addTradeJournalLine(line);
}

bool MainWindow::refusedWhileClosing(const QString &line)
{
    // The queue is dropped and the journal written while the threads stop;
    // a signal they posted meanwhile runs after that and would be booked
    // and never sent.
    if (!shutDown && !closing)
        return false;
    tradeLog(QStringLiteral("程序正在关闭，") + line);
    return true;
}

void MainWindow::keepDayMarks()
{
    // The scanner marked the stock bought before it raised the signal. The
    // close writes the marks too, but a crash or a power cut has no close:
    // the next start would judge the stock unbought and buy it again.
    if (stockDbAvailable && !DataFile::writeTactics())
        qWarning().noquote() << "The buy-point marks could not be written to"
                             << dataFilePath(QStringLiteral("tactics.txt")) << "after a buy signal";
}

void MainWindow::showtrades(const QString &tradeinfo, int pos, const QString &code)
{
    if (refusedWhileClosing(QStringLiteral("不执行买入信号：") + tradeinfo))
        return;
    keepDayMarks();
    addTradeJournalLine(tradeinfo);
    tradeMessage(tradeinfo);
    if (pos == -1)
        return;
    if (!tradePage->realTradeOn) {
        tradeMessage(QStringLiteral("允许实盘没有打开！"));
        return;
    }
    OrderBook *book = tradePage->orderBook;
    if (book->boughtCount() > tradeTotalBuy) {
        tradeMessage(QStringLiteral("已超过买入总数%1个股票的限制，不再执行操作！").arg(tradeTotalBuy));
        return;
    }
    TradeStock stock;
    if (!stockAt(pos, code, &stock)) {
        tradeLog(QStringLiteral("%1已不在原位置（股票表已重新载入），不执行买入！").arg(code));
        return;
    }
    const QString unpriced = unpricedBuy(stock);
    if (!unpriced.isEmpty()) {
        tradeMessage(unpriced);
        return;
    }
    // At the fen, as the order carries it; the 80 yuan bound is of the
    // price before the cap.
    if (automaticBuyFen(stock.currentPrice, 0) > maxBuyFen) {
        tradeMessage(QStringLiteral("禁止买入价格超过%1元的股票！").arg(maxBuyFen / 100));
        return;
    }
    if (!stock.execute) {
        tradeMessage(QStringLiteral("此票被手工过滤，不再执行！"));
        return;
    }
    const float buyPrice = Prices::priceOfFen(automaticBuyFen(stock.currentPrice, stock.limitUpPrice));
    const QString amount = tradePage->fixedAmountEdit->text();
    const qint64 quantity = fixedAmountQuantity(amount, buyPrice);
    if (quantity <= 0 || quantity > std::numeric_limits<qint32>::max()) {
        tradeMessage(QStringLiteral("%1买入数量为0，请检查固定金额！").arg(stock.name));
        return;
    }
    // An order the board refuses (科创板 below 200 shares) is not booked.
    const QString refused = fixedAmountRefusal(stock.name, stock.code, amount, buyPrice, quantity);
    if (!refused.isEmpty()) {
        tradeMessage(refused);
        return;
    }
    QString error;
    PositionRecord record;
    record.orderid = book->newOrderId(tradeNow(marketNow).date(), true, &error);
    if (record.orderid == 0) {
        tradeLog(QStringLiteral("%1持仓记录保存失败（%2），不执行买入！").arg(stock.name, error));
        return;
    }
    record.stockid = stock.id;
    record.code = stock.code;
    record.name = stock.name;
    record.buyprice = buyPrice;
    record.num = qint32(quantity);
    record.buytime = Clock::now().toSecsSinceEpoch();
    const QStringList parts = tradeinfo.split(QLatin1Char(' '), Qt::KeepEmptyParts);
    record.tactics = parts.size() >= 3 ? parts.at(2) : QStringLiteral("未知");
    record.content = tradeinfo;
    if (!book->bookBuy(record, buySignalText(stock.code, buyPrice, quantity), &error)) {
        tradeLog(QStringLiteral("%1持仓记录保存失败（%2），不执行买入！").arg(stock.name, error));
        return;
    }

    const QString voice = QStringLiteral("买入") + stock.name;
    tradeMessage(voice);
    emit playvoice(voice);
}

void MainWindow::custombuy(const QString &tradeinfo, int pos, const QString &code)
{
    if (refusedWhileClosing(QStringLiteral("不执行自定义买入信号：") + tradeinfo))
        return;
    keepDayMarks();
    addTradeJournalLine(tradeinfo);
    tradeMessage(tradeinfo);
    if (pos == -1)
        return;
    if (!tradePage->realTradeOn) {
        tradeMessage(QStringLiteral("允许实盘没有打开！"));
        return;
    }
    TradeStock stock;
    if (!stockAt(pos, code, &stock)) {
        tradeLog(QStringLiteral("%1已不在原位置（股票表已重新载入），不执行买入！").arg(code));
        return;
    }
    if (!stock.alertBought) {
        tradeMessage(QStringLiteral("此票被手工过滤，不再执行！"));
        return;
    }
    const QString unpriced = unpricedBuy(stock);
    if (!unpriced.isEmpty()) {
        tradeMessage(unpriced);
        return;
    }
    Trade trade;
    trade.code = stock.code;
    trade.name = stock.name;
    TradeType type;
    if (!tradeTypeOfBuyNums(tradeBuyNums, &type))
        return;
    // Straight to the link: a custom buy does not wait for 启用转发. One the
    // link did not carry is said so, never announced as bought.
    const QString command = formatTradeCommand(type, trade);
    if (!linknet(command, 3)) {
        tradeLog(notSentLine(command, 3));
        return;
    }
    emit playvoice(QStringLiteral("买入") + stock.name);
}

void MainWindow::selltrade(int orderid)
{
    PositionRecord record;
    bool found = false;
    {
        QMutexLocker lock(&positionRecordsMutex);
        const auto it = std::find_if(positionRecords.begin(), positionRecords.end(),
                                     [orderid](const PositionRecord &r) { return r.orderid == orderid; });
        if (it != positionRecords.end()) {
            record = *it;
            found = true;
        }
    }
    OrderBook *book = tradePage->orderBook;
    // Settled or deleted by hand while the driver judged it: the user knows
    // what the account holds.
    const QString overruled = book->takeOverruledSale(orderid);
    if (!overruled.isEmpty()) {
        tradeLog(QStringLiteral("不执行卖出信号：持仓%1已手工%2，未下单").arg(QString::number(orderid), overruled));
        return;
    }
    // Only the sale the driver marked: a position settled by hand has none,
    // and one read again from the file meanwhile is judged again.
    const bool raised = found && record.saleRaised;
    if (shutDown || closing) {
        // Still held in the file: the driver raises the sale again at the
        // next start. Once per position, as the driver raises it every
        // second until its thread stops.
        if (raised)
            book->keepHeld(orderid);
        if (!refusedAtClose.contains(orderid)) {
            refusedAtClose.insert(orderid);
            refusedWhileClosing(raised ? QStringLiteral("不执行卖出信号：%1 %2股（订单%3），持仓保留，下次启动后重新判断！")
                                             .arg(record.name)
                                             .arg(record.num)
                                             .arg(orderid)
                                       : QStringLiteral("不执行卖出信号：订单%1").arg(orderid));
        }
        return;
    }
    if (!found) {
        tradeMessage(QStringLiteral("找不到持仓单！"));
        return;
    }
    if (!raised) {
        tradeLog(QStringLiteral("不执行卖出信号：持仓%1已不在待卖出状态，未下单").arg(orderid));
        return;
    }
    // Below, nothing is sent and the position stays held (the driver sells
    // held positions only), so the sale can run again or be settled by hand.
    // The sale is of the stock the driver judged: a position that names
    // another one now is judged anew at the driver's next pass (I10).
    if (!saleOfJudgedStock(record)) {
        book->keepHeld(orderid);
        tradeLog(QStringLiteral("不执行卖出信号：持仓%1已手工改为%2，未下单").arg(QString::number(orderid), record.code));
        return;
    }
    TradeStock stock;
    if (!stockOfPosition(record, &stock)) {
        book->keepHeld(orderid);
        tradeLog(QStringLiteral("找不到%1 %2的股票数据，未能卖出，请手动处理！").arg(record.name, record.code));
        return;
    }
    // A price gone since the driver judged it (a quote reset, say): a sell
    // order at 0 would give the shares away. Judged again once it has one.
    if (!Prices::priced(stock.currentPrice)) {
        book->keepHeld(orderid);
        tradeLog(QStringLiteral("不执行卖出信号：%1 %2（持仓%3）当前价格无效，未下单，持仓保留")
                     .arg(record.name, record.code, QString::number(orderid)));
        return;
    }
    record.sellprice = stock.currentPrice;
    // Priced by the stock sold, within the day's own limits: a floor above
    // the market (yesterday's, after a dividend) would never fill.
    const float orderPrice =
        Prices::priceOfFen(automaticSaleFen(stock.currentPrice, stock.limitDownPrice, stock.limitUpPrice));
    // A manual position may have no buy price: no change rather than inf.
    record.inc = record.buyprice > 0 ? (record.sellprice - record.buyprice) / record.buyprice * 100.0f : 0.0f;

    // A sale is booked only when its line is queued, or when the user is
    // told to sell by hand: with 允许实盘 off no automatic order may leave
    // (the queue drops them too), with 启用转发 off none would.
    QString byHand;
    if (!tradePage->realTradeOn)
        byHand = QStringLiteral("允许实盘没有打开，未下卖单，若错过信号请及时手动卖出！");
    else if (!tradePage->forwardBox->isChecked())
        byHand = QStringLiteral("尚未连接交易软件，若错过信号请及时手动卖出！");

    // A queued order that never leaves takes the sale back.
    QString error;
    if (!book->bookSale(record, byHand.isEmpty() ? sellSignalText(record.code, orderPrice, record.num) : QString(),
                        &error)) {
        book->keepHeld(orderid);
        tradeLog(QStringLiteral("卖出%1 %2股的记录保存失败（%3），未下单，持仓保留，请重试或手动处理！")
                     .arg(record.name, QString::number(record.num), error));
        return;
    }

    const QString time = clockText.isEmpty() ? Clock::now().toString(QStringLiteral("hh:mm:ss")) : clockText;
    tradeLog(QStringLiteral("卖出%1 %2股 ").arg(record.name).arg(record.num) + time);
    if (!byHand.isEmpty())
        tradeLog(byHand);

    emit playvoice(QStringLiteral("卖出") + record.name);
}

void MainWindow::doaddpositions()
{
    QString error;
    if (!tradePage->orderBook->addPosition(tradeNow(marketNow).date(), &error))
        tradeLog(QStringLiteral("新增持仓保存失败（%1）！").arg(error));
}

void MainWindow::dodelpositions(int orderid)
{
    QString error;
    if (!tradePage->orderBook->deletePosition(orderid, &error))
        tradeLog(QStringLiteral("删除持仓%1失败（%2），持仓保留！").arg(QString::number(orderid), error));
}

void MainWindow::dosavepositions(const PositionRecord &edit)
{
    QString error;
    if (!tradePage->orderBook->savePosition(edit, &error))
        tradeLog(QStringLiteral("持仓%1保存失败（%2），修改未保存！").arg(QString::number(edit.orderid), error));
}

void MainWindow::readBookAgain()
{
    tradePage->orderBook->retryLoad();
}

bool MainWindow::linknet(const QString &text, int kind)
{
    // Sent only into a link known to carry it: one whose peer is gone or
    // closed is refused here (and ended as a drop), however Qt sees it.
    // Counted as sent only when the line was handed to the link.
    if (!lanLinkEnabled || !localLink || !localLink->sendText(TcpClientSocket::formatLine(text, kind)))
        return false;
    chartCmdFromPool = 0;
    if (kind == 0 || kind == 1)
        guardCodeEcho(text);
    // An order outside the queue: a cancel still waiting there must not
    // leave after it.
    if (kind == 3 && tradePage)
        tradePage->orderBook->directOrderLeft(text);
    return true;
}

void MainWindow::sendTradePageLine(const QString &text, int kind)
{
    // Not kept for a retry: a late order at an old price is worse than none.
    if (!linknet(text, kind))
        tradeLog(notSentLine(text, kind));
}

void MainWindow::guardCodeEcho(const QString &code)
{
    // 通达信 reports the code back through the drive message; that echo,
    // and only that code's, is ignored for a second. A code 通达信 sends
    // meanwhile is the user's next pick there.
    const QString digits = StockCode::bare(code);
    if (!digits.isEmpty())
        echoAwaited.insert(digits, Clock::monotonicMs() + codeEchoMs);
    codeEchoGuard = true;
    clickTimer->stop();
    clickTimer->start(codeEchoMs);
}

bool MainWindow::takeCodeEcho(const QString &code)
{
    const auto it = echoAwaited.find(StockCode::bare(code));
    if (it == echoAwaited.end())
        return false;
    const bool inTime = Clock::monotonicMs() <= it.value();
    // One echo per code sent: the same code picked again in 通达信 is the
    // user's.
    echoAwaited.erase(it);
    codeEchoGuard = !echoAwaited.isEmpty();
    return inTime;
}

void MainWindow::checkclick()
{
    // The timer ran out a second after the last code sent: every echo is
    // over.
    clickTimer->stop();
    echoAwaited.clear();
    codeEchoGuard = false;
}

void MainWindow::linktosrv(bool on)
{
    const auto switchOff = [this] {
        setLanLinkEnabled(false);
        localLink->disconnectFromServer();
    };
    if (!on) {
        switchOff();
        return;
    }
    const QString address = linkServerIp.trimmed();
    if (address.isEmpty()) {
        Prompts::instance().warning(this, QStringLiteral("提示"),
                                    QStringLiteral("请先在配置页的联动设置中填写局域网联动服务器IP。"));
        switchOff();
        return;
    }
    QHostAddress host;
    if (!host.setAddress(address)) {
        Prompts::instance().warning(this, QStringLiteral("提示"), QStringLiteral("当前联动服务器IP无效，请检查配置。"));
        switchOff();
        return;
    }
    setLanLinkEnabled(true);
    localLink->connectTo(address, lanLinkPort);
}

void MainWindow::setLanLinkEnabled(bool on)
{
    lanLinkEnabled = on;
    configPage->setLanLinkChecked(on);
    const QSignalBlocker block(marketPage->lanLinkBox);
    marketPage->lanLinkBox->setChecked(on);
}

void MainWindow::pickStock(const QString &code)
{
    setCurrentTradeStockOf(code);
    linknet(code, 0);
}

void MainWindow::pickStock(const QString &market, const QString &code)
{
    setCurrentTradeStock(market, code);
    linknet(code, 0);
}

bool MainWindow::isTradeStock(const QString &market, const QString &code, QString *price)
{
    if (market.isEmpty() || !StockCode::isSixDigits(code) || StockCode::exchangeOf(code) != market)
        return false;
    QReadLocker lock(&stockTableLock);
    const auto it = stockMap.find(code);
    if (it == stockMap.end())
        return false;
    if (price)
        *price = QString::number(double(it->second.currentPrice), 'f', 2);
    return true;
}

bool MainWindow::setCurrentTradeStock(const QString &market, const QString &code)
{
    const QString digits = code.trimmed();
    QString price;
    if (!isTradeStock(market.trimmed().toUpper(), digits, &price))
        return false;
    currentTrade.code = digits;
    currentTrade.text5 = price;
    currentTrade.text6 = price;
    emit updatecode();
    return true;
}

bool MainWindow::setCurrentTradeStockOf(const QString &codeText)
{
    return setCurrentTradeStock(StockCode::marketNamed(codeText), StockCode::bare(codeText));
}
