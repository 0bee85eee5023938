#pragma once

// The order box: a small always-on-top window from which the user sends
// orders for currentTrade's stock by hand (buy or sell a fraction, cancel,
// fill in only, execute the filled-in form, buy a fixed amount). The
// trading page owns it and turns its signals into order commands. It shows
// currentTrade's code and the name the order tool's code list gives it.
// No key sends an order: the order buttons answer the mouse only (see
// RepeatGuard), so Return, Enter or Space in the box sends nothing; 仅填单
// too is ticked by a click only. GUI thread only.

#include "trade.h"
#include "tradecommand.h"

#include <QDialog>
#include <QPoint>
#include <QString>

#include <vector>

class QLabel;

// The order tool's code list (Trade/codelistpath, UTF-8, one stock a line,
// "<prefix><code>|<name>|…"): code and name of each stock, in file order.
// Read by each order box when it is built. GUI thread.
extern std::vector<Trade> orderToolCodeList;
extern const QString defaultOrderToolCodeListPath;

// Replaces orderToolCodeList with the entries of the file at path: the code
// is the last six characters of a line's first field, the name its second
// field; a line without a second field is skipped, and so is a line whose
// market prefix names another exchange than its code's (an index: SH000001
// is 上证指数, not 平安银行). A file that cannot be
// opened leaves the list empty; false then.
bool readOrderToolCodeList(const QString &path);

class TradeBox : public QDialog
{
    Q_OBJECT
public:
    explicit TradeBox(QWidget *parent = nullptr);

    QLabel *codeLabel = nullptr;
    QLabel *nameLabel = nullptr;

public slots:
    // Names currentTrade from the code list ("未知名称" when it has no entry)
    // and shows its code and name.
    void updatecode();
    // 仅填单: checked sets currentTrade.fillOnly, unchecked clears it.
    void onCheckboxStateChanged(int state);

signals:
    // A fraction button, with a copy of currentTrade.
    void tradenow(TradeType type, const Trade &trade);
    void exefill();     // 执行填单
    void tradecancel(); // 撤单
    void buyfixed();    // 分仓
    // A repeated click that sent nothing, as a line for the trade log.
    void repeatlog(const QString &line);

protected:
    // The box has no title bar to drag by: a left drag anywhere moves it.
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    QPoint dragOffset;
};
