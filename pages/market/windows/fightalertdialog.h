#pragma once

// The "<name> 预警设置" dialog of a reserve-pool stock: the thresholds the
// realtime scanner watches. The opening volume, the upper-break alert price
// and the buy-point model are stored in the stock database; the cap and
// lower-break prices and the three switches live in the stock record only.
// The switches take effect when clicked; 确定 checks the numbers, writes the
// database row and only then the record; 清除全部 clears the alert settings
// of every stock. Tab follows the rows (开盘成交量, 到量限买价, 上破预警价,
// 下破买入价, 买点模型, 确定); the switches change by a click only and are
// never reached by Tab. GUI thread only.

#include <QDialog>
#include <QString>

class QCheckBox;
class QLineEdit;
class QPushButton;
class StockSqlMng;
struct Stock;

// What the four number edits and the model edit hold.
struct AlertSettingsInput
{
    QString openVol;
    QString alertPrice;
    QString limitBuyPrice;
    QString breakBuyPrice;
    QString fightmode;
};

enum class AlertSaveResult { InvalidNumber, SaveFailed, Saved };

// 确定: the opening volume must be an integer and the three prices finite
// numbers; then the database row of the stock is written and, when that
// worked, the five values go into the record (under stockTableLock).
AlertSaveResult saveAlertSettings(StockSqlMng &db, Stock *stock, const AlertSettingsInput &input);
// 清除全部: resets the database's opening volumes and alert prices and,
// when that worked, clears on every stock of stockList the two alert marks,
// openvol, alertprice, the cap and lower-break prices and both 允许买入
// switches (not 限收盘 or the model). False when the database refused.
bool clearAllAlertSettings(StockSqlMng &db);

class FightAlertDialog : public QDialog
{
    Q_OBJECT
public:
    // stock must outlive the dialog (records live as long as the program).
    FightAlertDialog(Stock *stock, StockSqlMng &db, QWidget *parent);

    AlertSettingsInput input() const;

    QLineEdit *openVolEdit = nullptr;
    QLineEdit *alertPriceEdit = nullptr;
    QLineEdit *limitBuyPriceEdit = nullptr;
    QLineEdit *breakBuyPriceEdit = nullptr;
    QLineEdit *fightmodeEdit = nullptr;
    QCheckBox *allowVolumeBuyBox = nullptr; // first 允许买入
    QCheckBox *allowBreakBuyBox = nullptr;  // second 允许买入
    QCheckBox *closeOnlyBox = nullptr;      // 限收盘
    QPushButton *okButton = nullptr;        // 确定
    QPushButton *clearButton = nullptr;     // 清除全部

private:
    void confirm();
    void clearAll();

    Stock *stock;
    StockSqlMng &db;
};
