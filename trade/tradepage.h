#pragma once

// The trading page: the log of the run, the open positions and the closed
// trades, the order queue, the order box and the trade settings form whose
// values steer the realtime scan and the shell's automatic buys. GUI thread
// only.
//
// The queue and the book (positions, closed trades, the count of automatic
// buys) belong to orderBook (orderbook.h), which keeps their invariants:
// the page's controls and buttons only call it. While 启用转发 is ticked,
// execTimer runs its queue step every 200 ms, so one line leaves at a
// time; lines queued while it is off wait for it, up to their age limit.
// Unticking 允许实盘 drops the automatic lines (those with a booking); the
// user's own (分仓, 撤单) stay.
//
// The settings form: each control shows its key of config_trade.ini and
// mirrors it in its variable (tradesettings.h). A stored value goes into the
// variable unchanged even where the control clamps it; a missing key leaves
// the control at its own value and the variable takes that value. Nothing is
// written until the user changes a control; then key and variable change
// together. 允许实盘 (Setup/realtrade) is the right to place automatic
// orders at all: it is only ever switched on by the user's tick or by a
// stored "1".
//
// Names: orderBook->boughtCount() (the shell's buyCount),
// orderBook->closedTrades() (histories, closedTrades), messageList (the log
// list, logList), forwardBox (启用转发, forwardCheck), realTradeBox (允许实盘).

#include "positionrecord.h"
#include "tradecommand.h"

#include <QHash>
#include <QString>
#include <QWidget>

class HistradeList;
class OrderBook;
class PositionList;
class QCheckBox;
class QLineEdit;
class QListWidget;
class QModelIndex;
class QPushButton;
class QTableView;
class QTimer;
class SmoothRadioButton;
class TradeBox;
class TradeDialog;

class TradePage : public QWidget
{
    Q_OBJECT
public:
    explicit TradePage(QWidget *parent = nullptr);

    // The page's style sheet and the radio buttons' colours for skinIndex.
    void applyTheme();
    // Appends a line to the log list and makes it the current row.
    void appendLog(const QString &text);
    // The buy limit price of currentTrade's stock (side 0; other sides are
    // not used and give 0): current price × 1.015, capped at the limit-up
    // price, the limit-up price while the stock quotes a single price. The
    // price goes to *price; the text has two decimals, empty for 0 (no such
    // stock).
    QString limitOrderPrice(int side, float *price) const;
    // Opens a further order dialog (not modal) for the position of the
    // order id shown in that row of the position table; nullptr, after a
    // warning, when that position is gone.
    TradeDialog *openPositionDialog(const QModelIndex &index);
    // The control of a settings key of the form (Setup/realtrade,
    // Custom/fixedAmount and the Trade/* keys but the two radio pairs'),
    // or nullptr.
    QWidget *settingControl(const QString &key) const { return settingControls.value(key); }

    // Redraws the position table from positionRecords.
    void refreshPositions();

    OrderBook *orderBook = nullptr;
    QTimer *execTimer = nullptr;

    QListWidget *messageList = nullptr;
    // Holds "Custom/fixedAmount", written back unchanged at close.
    QLineEdit *fixedAmountEdit = nullptr;
    QCheckBox *realTradeBox = nullptr; // "允许实盘"; ticking it sets boughtCount to 0
    QCheckBox *forwardBox = nullptr;   // "启用转发": runs execTimer; unticked at every start
    QCheckBox *secondSealBox = nullptr; // "二次回封": shown, no key, no effect
    SmoothRadioButton *goodMoodButton = nullptr;   // 好: Trade/sentiment 1
    SmoothRadioButton *badMoodButton = nullptr;    // 差: 0
    SmoothRadioButton *poolScopeButton = nullptr;  // 自选池: Trade/tarrowlineScope 0
    SmoothRadioButton *marketScopeButton = nullptr; // 全市场: 1
    QPushButton *initButton = nullptr;      // 交易初始化
    QPushButton *orderToolButton = nullptr; // 下单工具
    QPushButton *cancelButton = nullptr;    // 撤单
    QPushButton *addButton = nullptr;       // 手工新增
    QPushButton *logButton = nullptr;       // 交易日志
    QTableView *positionView = nullptr;
    QTableView *historyView = nullptr;
    PositionList *positionModel = nullptr;
    HistradeList *historyModel = nullptr;
    bool realTradeOn = false; // mirror of 允许实盘

    TradeBox *tradeBox = nullptr; // the order box

signals:
    // A row picked in the position or history table: the shell makes its
    // code currentTrade's (the order box's stock), then tells the link.
    void telltdx(const QString &code);
    // A line for the link peer: kind 2 a signal payload, 3 a type command.
    void linknet(const QString &text, int kind);
    void dosavepositions(const PositionRecord &edit);
    void dodelpositions(int orderid);
    void doaddpositions();
    void ClearKelvaneView();
    // Forwarded to the order box; the page never emits it itself.
    void updatecode();
    // A line for the trade journal (a queued order dropped, and why).
    void tradelog(const QString &line);

public slots:
    // Queues a command without a booking; kind is not used.
    void updateServer(const QString &command, int kind = 0);
    // A fixed-amount buy of currentTrade's stock at limitOrderPrice.
    void buyfixed();
    // 撤单: queues the cancel command.
    void on_Ths_cancel_clicked();
    // A fraction button of the order box: the type command goes out at once.
    void sendTradeTypeToLinkNet(TradeType type, const Trade &trade);
    // 执行填单: "10||0" at once.
    void sendExeFillToLinkNet();
    // At close: the queue is not kept, so its buys and sells are dropped
    // like any other (their bookings undone) while the program can still
    // say so.
    void dropQueueAtClose();
    // The order dialog's signals, passed on to the shell.
    void savepositions(const PositionRecord &edit);
    void delpositions(int orderid);

private slots:
    // One queue step: the first command leaves (or is logged), and the
    // timer starts again.
    void exectrades();

private:
    // The stock of the row index of a table showing shown: telltdx, unless
    // the row has no code or, for a click, is currentTrade's stock already.
    void pickRow(const std::vector<PositionRecord> &shown, const QModelIndex &index, bool click);
    void setForwarding(bool on);
    void setRealTrade(bool on);
    void openTradeLog();
    QWidget *buildSettingsGroup();
    void readSettings();
    void connectSettings();

    QHash<QString, QWidget *> settingControls;
};
