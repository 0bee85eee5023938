#pragma once

// The order dialog "订单添加与修改": completes or corrects one position of
// positionRecords (a manual one, a break price, the sell mode, submitted to
// held) or deletes it. It hands the edited record to the shell, through the
// trading page, to store it (savepositions) or asks it to delete the
// position (delpositions). The edit lives in the dialog until the file took
// it: the book writes it into positionRecords only then, so a refused save
// leaves memory as it was. It only updates positions that exist. GUI
// thread only.
//
// The dialog is not modal and the position driver may sell the position
// while it is open, so it acts on the position it was opened for (the
// order id is fixed), writes only the fields the user changed (a stock
// another dialog stored meanwhile stays, unless this user typed a code),
// and refuses when the position changed state meanwhile. A stored sell
// mode no rule knows shows as 其它 and is refused until the user picks one
// of the four. The code chooses the stock:
// 位置ID and 名称 follow it, and a typed code that names no stock is
// refused, so a position never names one stock by its code and another by
// its id. A position whose own stock has left the table can still be
// settled (已提交, 已卖出, deleted, or held under a mode without a sell
// rule); it is only never handed to a sell rule, which needs the stock.
// A wheel turn changes a combo or a time only once the user focused it,
// and no button is the default: Return in a field stores nothing. A
// quantity the user changes is one the board takes for a buy (科创板 200
// shares and any whole count above; whole hands elsewhere), or a held
// position's remainder.

#include "positionrecord.h"

#include <QDateTime>
#include <QDialog>

class QComboBox;
class QDateTimeEdit;
class QLineEdit;
class QTextEdit;

class TradeDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TradeDialog(QWidget *parent = nullptr);

    // Fills the fields from record and fixes its order id.
    void setPosition(const PositionRecord &record);
    // Checks the fields and builds in *edit the position of the dialog's
    // order id as positionRecords holds it now, with the fields the user
    // changed written over it (sell price, trail and bars reset, change
    // from the stock's current price); positionRecords is not touched.
    // False after a warning (no position, a sell mode no rule knows, a
    // typed code that names no stock, a held position with a sell rule
    // whose stock is gone, a quantity no order can have, a bad price, the
    // position gone or its state changed since the dialog opened).
    bool collectPosition(PositionRecord *edit);

    QLineEdit *orderIdEdit = nullptr;
    QLineEdit *stockIdEdit = nullptr;
    QLineEdit *nameEdit = nullptr;
    QLineEdit *codeEdit = nullptr;
    QLineEdit *buyPriceEdit = nullptr;
    QDateTimeEdit *buyTimeEdit = nullptr;
    QLineEdit *stopPriceEdit = nullptr;
    QDateTimeEdit *sellTimeEdit = nullptr;
    QLineEdit *numEdit = nullptr;
    QLineEdit *profitEdit = nullptr;
    QLineEdit *incEdit = nullptr; // shown only
    QLineEdit *tacticsEdit = nullptr;
    QComboBox *stateCombo = nullptr;
    QComboBox *sellModeCombo = nullptr;
    QTextEdit *contentEdit = nullptr;

signals:
    void savepositions(const PositionRecord &edit);
    void delpositions(int orderid);

public slots:
    // 确认: stores and closes; a refused record, or a save the database
    // did not take, keeps the dialog open with the user's edits.
    void onConfirmButtonClicked();
    // The shell could not store the position of orderid (why): the dialog
    // of that position says so and stays open.
    void saveRefused(qint32 orderid, const QString &why);
    void onCancelButtonClicked();
    // 删除, after a question, of the position only while the book still
    // holds it; a delete the shell could not store keeps the dialog open.
    void onDeleteButtonClicked();
    // The shell could not delete the position of orderid (why).
    void deleteRefused(qint32 orderid, const QString &why);
    // The book changed: once the dialog's position has left it (sold,
    // deleted, dropped), 确认 and 删除 refuse, even after a new position
    // took its order id.
    void bookChanged();
    // 补充数据: stock id and name from the code; 利润 and 下破价 to "0".
    void autofill();
    // Diagnostics only; nothing connects them.
    void onSellmodeSelected(int index);
    void onStateSelected(int index);

private:
    // The field texts as setPosition filled them: what the user changed is
    // what differs from these.
    struct Shown
    {
        QString name, code, buyPrice, stopPrice, num, profit, tactics, content;
        QDateTime buyTime, sellTime;
        int sellMode = -1;
        int state = -1;
    };
    Shown shownFields() const;
    // 位置ID and 名称 follow a code the user typed.
    void followCode(const QString &code);

    bool hasPosition = false;
    bool left = false; // the position has left the book since it was opened
    PositionRecord opened;
    Shown shown;
    bool saving = false;
    qint32 requested = 0; // the order id of the delete under way
    QString refusal; // why the save or delete under way was not stored
};
