#include "tradepage.h"

#include "clickonly.h"
#include "desktopservices.h"
#include "globals.h"
#include "marketday.h"
#include "orderbook.h"
#include "positionlist.h"
#include "prices.h"
#include "prompts.h"
#include "repeatguard.h"
#include "rowfit.h"
#include "scaledpx.h"
#include "smoothradiobutton.h"
#include "stockcode.h"
#include "stocktable.h"
#include "tablestyle.h"
#include "tradebox.h"
#include "tradecommand.h"
#include "tradedialog.h"
#include "userpick.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListWidget>
#include <QMutexLocker>
#include <QPushButton>
#include <QReadLocker>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The queue's pace: one command per tick.
constexpr int execIntervalMs = 200;

QPushButton *redButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QStringLiteral("redbutton"));
    return button;
}

void setColumnWidths(QTableView *view, const QVector<int> &widths)
{
    for (int i = 0; i < widths.size(); ++i)
        view->setColumnWidth(i, scaledPx(widths.at(i)));
}

QString refusedOrderLine(const QString &command)
{
    return QStringLiteral("代码无效，不下单：") + oneLogLine(command);
}

} // namespace

TradePage::TradePage(QWidget *parent)
    : QWidget(parent)
{
    // The order box first: the page's controls are wired to it.
    tradeBox = new TradeBox(this);
    tradeBox->hide();

    realTradeBox = new QCheckBox(QStringLiteral("允许实盘"), this);
    forwardBox = new QCheckBox(QStringLiteral("启用转发"), this);
    initButton = redButton(QStringLiteral("交易初始化"), this);
    orderToolButton = redButton(QStringLiteral("下单工具"), this);
    cancelButton = redButton(QStringLiteral("撤单"), this);
    for (QCheckBox *box : {realTradeBox, forwardBox}) {
        box->setProperty("xSurfaceCheck", true);
        // They arm real orders: only a click switches them, never a Space
        // typed after the page came up with the focus on one.
        ClickOnly::make(box);
    }
    auto *topBar = new QWidget(this);
    topBar->setObjectName(QStringLiteral("tradeTopBar"));
    auto *tools = new QHBoxLayout(topBar);
    tools->setContentsMargins(0, 0, 0, 0);
    tools->addWidget(realTradeBox);
    tools->addWidget(forwardBox);
    tools->addWidget(initButton);
    tools->addStretch();
    tools->addWidget(orderToolButton);
    tools->addWidget(cancelButton);

    auto *logGroup = new QGroupBox(QStringLiteral("交易信息"), this);
    logGroup->setMaximumWidth(scaledPx(720));
    messageList = new QListWidget(logGroup);
    (new QVBoxLayout(logGroup))->addWidget(messageList);

    positionModel = new PositionList(this);
    historyModel = new HistradeList(this);
    auto *positionGroup = new QGroupBox(QStringLiteral("持仓"), this);
    positionView = new QTableView(positionGroup);
    positionView->setModel(positionModel);
    addButton = redButton(QStringLiteral("手工新增"), positionGroup);
    logButton = redButton(QStringLiteral("交易日志"), positionGroup);
    auto *positionButtons = new QHBoxLayout;
    positionButtons->addStretch();
    positionButtons->addWidget(addButton);
    positionButtons->addWidget(logButton);
    auto *positionLayout = new QVBoxLayout(positionGroup);
    positionLayout->addWidget(positionView);
    positionLayout->addLayout(positionButtons);
    auto *historyGroup = new QGroupBox(QStringLiteral("历史记录"), this);
    historyView = new QTableView(historyGroup);
    historyView->setModel(historyModel);
    (new QVBoxLayout(historyGroup))->addWidget(historyView);
    applyStockTableStyle(positionView, 14);
    applyStockTableStyle(historyView, 14);
    setColumnWidths(positionView, {28, 80, 62, 62, 62, 62, 65, 62, 132, 75, 60, 60, 60});
    setColumnWidths(historyView, {28, 80, 70, 62, 60, 60, 62, 75, 132, 132, 80});
    auto *tables = new QVBoxLayout;
    tables->addWidget(positionGroup);
    tables->addWidget(historyGroup);

    auto *body = new QHBoxLayout;
    body->addWidget(logGroup);
    body->addLayout(tables);
    // The form is taller than the page may be when the watchlist panel is
    // open below it: it scrolls rather than squeeze the panel.
    auto *settingsScroll = new QScrollArea(this);
    settingsScroll->setObjectName(QStringLiteral("tradeSettingsScroll"));
    settingsScroll->setWidgetResizable(true);
    settingsScroll->setFrameShape(QFrame::NoFrame);
    settingsScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QWidget *form = buildSettingsGroup();
    settingsScroll->setWidget(form);
    settingsScroll->viewport()->setAutoFillBackground(false);
    settingsScroll->widget()->setAutoFillBackground(false);
    body->addWidget(settingsScroll);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(topBar);
    layout->addLayout(body);

    execTimer = new QTimer(this);
    execTimer->setObjectName(QStringLiteral("execTimer"));
    execTimer->setInterval(execIntervalMs);
    orderBook = new OrderBook(this);
    // A page on its own hands its lines to whoever listens; the shell
    // puts the link in its place.
    orderBook->setLinkSender([this](const QString &text, int kind) {
        emit linknet(text, kind);
        return true;
    });
    connect(orderBook, &OrderBook::message, this, &TradePage::appendLog);
    connect(orderBook, &OrderBook::journal, this, [this](const QString &line) {
        appendLog(line);
        emit tradelog(line);
    });
    connect(orderBook, &OrderBook::positionsChanged, this, &TradePage::refreshPositions);
    // After the work under way (the login's): a box there would run the
    // event loop in the middle of it. Not once the book was read after
    // all, which the box would deny.
    connect(
        orderBook, &OrderBook::bookNotRead, this,
        [this](const QString &text) {
            if (!orderBook->isRead())
                Prompts::instance().warning(this, QStringLiteral("提示"), text);
        },
        Qt::QueuedConnection);
    connect(orderBook, &OrderBook::closedTradesChanged, this,
            [this] { historyModel->setPositions(orderBook->closedTrades()); });

    // Loading first, wiring after: reading the settings writes nothing back.
    readSettings();
    connectSettings();

    connect(realTradeBox, &QCheckBox::toggled, this, &TradePage::setRealTrade);
    connect(forwardBox, &QCheckBox::toggled, this, &TradePage::setForwarding);
    connect(execTimer, &QTimer::timeout, this, &TradePage::exectrades);
    connect(initButton, &QPushButton::clicked, this, [this] {
        emit ClearKelvaneView();
        Prompts::instance().information(this, QStringLiteral("提示"), QStringLiteral("初始化成功"));
    });
    connect(orderToolButton, &QPushButton::clicked, this, [this] {
        tradeBox->show();
        tradeBox->raise();
    });
    const auto noStock = [] { return QString(); };
    const auto log = [this](const QString &line) { appendLog(line); };
    RepeatGuard::connectClicked(cancelButton, this, cancelButton->text(), noStock, [this] { on_Ths_cancel_clicked(); },
                                log);
    RepeatGuard::connectClicked(addButton, this, addButton->text(), noStock, [this] { emit doaddpositions(); }, log);
    connect(logButton, &QPushButton::clicked, this, &TradePage::openTradeLog);

    // A row picked in either table names its stock: a new current row, or
    // a click on the current row once another stock became current.
    connect(positionView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { pickRow(positionModel->positions(), current, false); });
    connect(positionView, &QTableView::clicked, this,
            [this](const QModelIndex &index) { pickRow(positionModel->positions(), index, true); });
    connect(positionView, &QTableView::doubleClicked, this, &TradePage::openPositionDialog);
    connect(historyView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { pickRow(historyModel->positions(), current, false); });
    connect(historyView, &QTableView::clicked, this,
            [this](const QModelIndex &index) { pickRow(historyModel->positions(), index, true); });
    // Every book change resets the tables: the user's stock stays current
    // by its code, quietly, and a focus-in without a click (back from
    // 通达信, Tab) makes no row current, so nothing but the user picks.
    const auto codeAt = [](const PositionRecordModel *model) {
        return [model](int row) {
            const std::vector<PositionRecord> &shown = model->positions();
            return row >= 0 && size_t(row) < shown.size() ? shown[size_t(row)].code.trimmed() : QString();
        };
    };
    UserPick::watch(positionView, codeAt(positionModel));
    UserPick::watch(historyView, codeAt(historyModel));
    connect(historyView, &QTableView::doubleClicked, this, [this](const QModelIndex &index) {
        Prompts::instance().information(
            this, QStringLiteral("Double Click"),
            QStringLiteral("You double-clicked on row %1, column %2.").arg(index.row()).arg(index.column()));
    });

    connect(tradeBox, &TradeBox::tradenow, this, &TradePage::sendTradeTypeToLinkNet);
    connect(tradeBox, &TradeBox::exefill, this, &TradePage::sendExeFillToLinkNet);
    connect(tradeBox, &TradeBox::tradecancel, this, &TradePage::on_Ths_cancel_clicked);
    connect(tradeBox, &TradeBox::buyfixed, this, &TradePage::buyfixed);
    connect(tradeBox, &TradeBox::repeatlog, this, &TradePage::appendLog);
    connect(this, &TradePage::updatecode, tradeBox, &TradeBox::updatecode);

    applyTheme();

    // The column is as wide as its longest texts need in the font in use
    // (260 at least) plus the scroll bar; the tables give way to it.
    const auto fitColumn = [settingsScroll, form] {
        // A changed text size leaves the nested grids' old minimums cached
        // until the form's layout runs again: run it first.
        form->layout()->activate();
        const int width = std::max(scaledPx(260), form->minimumSizeHint().width())
                          + settingsScroll->verticalScrollBar()->sizeHint().width() + 2 * settingsScroll->frameWidth();
        if (settingsScroll->minimumWidth() != width || settingsScroll->maximumWidth() != width)
            settingsScroll->setFixedWidth(width);
    };
    RowFit::refitOn(form, fitColumn);
    RowFit::refitOn(settingsScroll, fitColumn);
}

void TradePage::applyTheme()
{
    struct Look
    {
        const char *border, *background, *text, *hover, *focus, *ring;
    };
    static const Look dark = {"#600000", "#300000", "#E0E0E0", "#400000", "#ffb20c", "#8a5b5b"};
    static const Look gray = {"#3A3A3A", "#252526", "#D4D4D4", "#2D2D30", "#ffb20c", "#6a6a6a"};
    static const Look light = {"#d0d0d0", "#ffffff", "#404040", "#f5f5f5", "#b00000", "#9a9a9a"};
    const Look &look = skinIndex == 1 ? dark : skinIndex == 2 ? gray : light;
    setStyleSheet(
        QStringLiteral(
            "QLineEdit,QSpinBox,QDoubleSpinBox{border:1px solid %1;border-radius:6px;background:%2;color:%3;"
            "padding:2px 6px;}QLineEdit:hover,QSpinBox:hover,QDoubleSpinBox:hover{background:%4;}"
            "QLineEdit:focus,QSpinBox:focus,QDoubleSpinBox:focus{border:1px solid %5;}"
            "QSpinBox::up-button,QSpinBox::down-button,QDoubleSpinBox::up-button,"
            "QDoubleSpinBox::down-button{border:none;background:transparent;width:14px;}")
            .arg(QLatin1String(look.border), QLatin1String(look.background), QLatin1String(look.text),
                 QLatin1String(look.hover), QLatin1String(look.focus)));
    for (SmoothRadioButton *button : {goodMoodButton, badMoodButton, poolScopeButton, marketScopeButton})
        SmoothRadioButton::applyColors(button, QLatin1String(look.text), QLatin1String(look.ring),
                                       QLatin1String(look.background), QLatin1String(look.focus));
}

void TradePage::setRealTrade(bool on)
{
    orderBook->setArmed(on);
    realTradeOn = on;
    if (tradeSettings)
        tradeSettings->setValue(QStringLiteral("Setup/realtrade"), on ? QStringLiteral("1") : QStringLiteral("0"));
}

void TradePage::openTradeLog()
{
    const QString path = dataFilePath(QStringLiteral("tradelog.txt"));
    if (!QFileInfo(path).isFile()) {
        Prompts::instance().warning(this, QStringLiteral("文件不存在"), QStringLiteral("tradelog.txt 交易日志文件不存在！"));
        return;
    }
    DesktopServices::openWithDesktop(path);
}

TradeDialog *TradePage::openPositionDialog(const QModelIndex &index)
{
    const qint32 orderid = positionModel->index(index.row(), 1).data().toString().toInt(nullptr, 10);
    bool found = false;
    PositionRecord record;
    {
        QMutexLocker lock(&positionRecordsMutex);
        for (const PositionRecord &r : positionRecords) {
            if (r.orderid == orderid) {
                record = r;
                found = true;
                break;
            }
        }
    }
    // Sold or deleted since the table was drawn: nothing to edit.
    if (!found) {
        Prompts::instance().warning(this, QStringLiteral("提示"), QStringLiteral("找不到此订单号的持仓！"));
        return nullptr;
    }
    auto *dialog = new TradeDialog(this);
    connect(dialog, &TradeDialog::savepositions, this, &TradePage::savepositions);
    connect(dialog, &TradeDialog::delpositions, this, &TradePage::delpositions);
    connect(orderBook, &OrderBook::positionNotSaved, dialog, &TradeDialog::saveRefused);
    connect(orderBook, &OrderBook::positionNotDeleted, dialog, &TradeDialog::deleteRefused);
    connect(orderBook, &OrderBook::positionsChanged, dialog, &TradeDialog::bookChanged);
    dialog->setPosition(record);
    dialog->show();
    return dialog;
}

void TradePage::pickRow(const std::vector<PositionRecord> &shown, const QModelIndex &index, bool click)
{
    // The row the user sees: positionRecords may have lost a position since
    // the table was drawn, shifting its rows.
    if (!index.isValid() || size_t(index.row()) >= shown.size())
        return;
    const QString code = shown[size_t(index.row())].code.trimmed();
    if (code.isEmpty() || (click && code == currentTrade.code))
        return;
    emit telltdx(code);
}

void TradePage::refreshPositions()
{
    std::vector<PositionRecord> copy;
    {
        QMutexLocker lock(&positionRecordsMutex);
        copy = positionRecords;
    }
    positionModel->setPositions(copy);
}

void TradePage::dropQueueAtClose()
{
    orderBook->dropAtClose();
}

void TradePage::savepositions(const PositionRecord &edit)
{
    emit dosavepositions(edit);
}

void TradePage::delpositions(int orderid)
{
    emit dodelpositions(orderid);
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
        execTimer->start();
    } else {
        execTimer->stop();
        appendLog(QStringLiteral("已关闭局域网下单转发!"));
    }
}

void TradePage::updateServer(const QString &command, int kind)
{
    Q_UNUSED(kind)
    orderBook->queue(command);
}

void TradePage::exectrades()
{
    // Stopped while the step runs, so a slow step never overlaps the next.
    execTimer->stop();
    orderBook->step();
    execTimer->start();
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
            const qint64 current = Prices::fenOf(s->currentPrice);
            if (current <= 0)
                break;
            qint64 fen = Prices::fenTimes(current, 1015);
            // A new listing in its days without limits has no cap. A
            // single-price quote (call auction, sealed board) only fills at
            // the limit.
            const qint64 up = Prices::fenOf(s->limitUpPrice);
            if (up > 0 && (fen > up || s->singlePriceQuote))
                fen = up;
            *price = Prices::priceOfFen(fen);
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
    // The price and its limit are the day's previous close's: until the
    // day's own is known (an ex-rights day's reference price), they are the
    // day before's, and an order priced on them lies above the day's limit.
    QString unknownClose;
    {
        QReadLocker lock(&stockTableLock);
        const DayPrecloses day = dayPreclosesNow();
        for (const Stock *s : stockList) {
            if (s && s->code == code) {
                if (!day.of(*s))
                    unknownClose = s->name;
                break;
            }
        }
    }
    if (!unknownClose.isEmpty()) {
        appendLog(QStringLiteral("%1当日昨收未定（行情列表尚未读取），无法计算限价，不下单！").arg(unknownClose));
        return;
    }
    float price = 0;
    limitOrderPrice(0, &price);
    if (!(price > 0)) {
        appendLog(QStringLiteral("为0，下单价格出错！"));
        return;
    }
    const qint64 quantity = fixedAmountQuantity(fixedAmountEdit->text(), price);
    // One the market must refuse (科创板 below 200 shares, or none) is not sent.
    const QString refused = fixedAmountRefusal(code, code, fixedAmountEdit->text(), price, quantity);
    if (!refused.isEmpty()) {
        appendLog(refused);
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
    if (trade.code.isEmpty()) {
        appendLog(QStringLiteral("没有选中股票或者未连接通达信！"));
        return;
    }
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
