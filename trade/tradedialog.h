#pragma once

// The order dialog "订单添加与修改": completes or corrects one position of
// positionRecords (a manual one, a break price, the sell mode, submitted to
// held) or deletes it. It writes the record back itself and asks the shell,
// through the trading page, to store it (savepositions) or delete it
// (delpositions). It only updates positions that exist. GUI thread only.

#include "positionrecord.h"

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

    // Fills the fields from record.
    void setPosition(const PositionRecord &record);
    // Checks the fields and writes them over the position of that order id
    // in positionRecords (sell price, trail and bars reset, change from the
    // stock's current price). The position's index, or -1 after a warning
    // (bad order id, no such position).
    int collectPosition();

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
    void savepositions(int index);  // index in positionRecords
    void delpositions(int orderid);

public slots:
    // 确认: stores and closes; a refused record keeps the dialog open with
    // the user's edits.
    void onConfirmButtonClicked();
    void onCancelButtonClicked();
    // 删除, after a question.
    void onDeleteButtonClicked();
    // 补充数据: stock id and name from the code; 利润 and 下破价 to "0".
    void autofill();
    // Diagnostics only; nothing connects them.
    void onSellmodeSelected(int index);
    void onStateSelected(int index);
};
