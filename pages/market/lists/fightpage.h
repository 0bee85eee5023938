#pragma once

// The market page's tab "Kelvane", the live buy-point monitor: four tables
// over the scanner's lists (fightLists in datafile.h) and the user's reserve
// pool (备标池, the 通达信 block "bbc"), arming boxes the scanner and the
// shell's automatic buy read, filters, an event line that announces the
// scanner's additions and removals, keyboard triage on the two lower tables,
// and the per-stock alert dialog of the reserve pool (fightalertdialog.h).
//
//   upper left  (FightModel 1)  the upper selector's list (备标池 at start)
//   upper right (FightModel 2)  fightRemovedList
//   lower left  (FightModel 4)  the lower selector's list (顺势而为 at start)
//   lower right (FightModel 3)  fightReversalList
// Selector items: 0 顺势而为 (fightTrendList), 1 一剑封喉 (fightStrikeList),
// 2 备标池 (reservePool).
//
// A row the user makes current sends getconcept_industry, then telltdx; a
// refresh keeps each table's current stock (wherever its row went) without
// sending it, and when the stock left the table no row stays current and
// the table's name label and box are cleared.
//
// GUI thread only. fightLists are read and edited under fightListsMutex and
// the models get copies; stock flags are written under stockTableLock for
// write, the pin (monitorMark) under strengthListMutex as well.

#include "stock.h"
#include "stocksqlmng.h"

#include <QString>
#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QModelIndex;
class QTableView;
class FightModel;
class FightAlertDialog;

// The buy-point tab is found by this object name, whatever its title.
extern const QString fightPageObjectName;

// The reserve pool (备标池): the stocks of the block "bbc", fired alerts
// first. GUI thread only.
extern StockPtrList reservePool;

class FightPage : public QWidget
{
    Q_OBJECT
public:
    explicit FightPage(QWidget *parent = nullptr);

    // Refills all four tables keeping each table's current row, quietly.
    void refreshTables();
    // Refills the two left tables from their selectors' lists, reading the
    // block again for a selector that shows 备标池.
    void refreshModelTables();
    // Reads reservePool from the block "bbc": codes in file order, unknown
    // codes skipped, a stock with a fired alert put in front.
    void loadReservePool();
    // Re-polishes the six check boxes so the skin's sheet sees their
    // xSurfaceCheck property.
    void repolishChecks();

    // The dialog for a double-clicked row of the upper-left table, or
    // nullptr when that table does not show 备标池 or the row names no
    // stock. The caller runs and deletes it.
    FightAlertDialog *alertDialogFor(const QModelIndex &index);

    // The stock of the view's current row as it is now; nullptr when none.
    Stock *currentStock(const QTableView *view) const;

    QLabel *lowerRightNameLabel = nullptr;
    QLabel *upperLeftNameLabel = nullptr;
    QLabel *spareLabel = nullptr;
    QLabel *lowerLeftNameLabel = nullptr;
    QLabel *eventLine = nullptr;
    QCheckBox *upperExecuteBox = nullptr; // 执行 of the upper-left table's stock
    QCheckBox *longShadowBox = nullptr;   // 长上影 (no effect)
    QCheckBox *lowerExecuteBox = nullptr; // 执行
    QCheckBox *reversalBox = nullptr;     // 峰回路转
    QCheckBox *marketFilterBox = nullptr; // 过滤市场
    QCheckBox *stopFallBox = nullptr;     // 止跌模型
    QComboBox *lowerSelector = nullptr;
    QComboBox *upperSelector = nullptr;
    FightModel *upperLeftModel = nullptr;
    FightModel *upperRightModel = nullptr;
    FightModel *lowerRightModel = nullptr;
    FightModel *lowerLeftModel = nullptr;
    QTableView *upperLeftView = nullptr;
    QTableView *upperRightView = nullptr;
    QTableView *lowerRightView = nullptr;
    QTableView *lowerLeftView = nullptr;
    StockSqlMng stockSqlMng;

signals:
    void getconcept_industry(const QString &code);
    void telltdx(const QString &code);

public slots:
    // Empties the five lists, clears every stock's 顺势而为 mark, shows the
    // empty lists and reads the reserve pool again.
    void ClearKelvaneView();
    void zbready(const QString &name, int kind);
    void fqready(const QString &name);
    // Moves the reserve-pool stock with that database id to the front.
    void sortselfstock(int id);
    // Appends the stock to 顺势而为 (once) and marks it reported.
    void StopFallFound(Stock *stock);
    void showUpperListChoice(int index);
    void showLowerListChoice(int index);
    void onReversalArmToggled(bool checked);
    void onExecuteArmToggled(bool checked);
    void onUpperExecuteArmToggled(bool checked);
    void onMarketFilterToggled(bool checked);
    void onStopFallFilterToggled(bool checked);
    // Runs the alert dialog of a double-clicked 备标池 row.
    void showAlertDialog(const QModelIndex &index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // A copy of a selector item's list (0, 1 or 2; anything else empty).
    static StockPtrList listOfChoice(int index);
    void setLeftRows(FightModel *model, int choice);
    void setListRows(FightModel *model, const StockPtrList &list);
    void onUpperLeftRowChanged(const QModelIndex &current);
    void onLowerLeftRowChanged(const QModelIndex &current);
    void onLowerRightRowChanged(const QModelIndex &current);
    void onUpperRightRowChanged(const QModelIndex &current);
    FightModel *modelOf(const QTableView *view) const;
    // Runs fill, which sets the view's rows, keeping the current stock.
    void refill(QTableView *view, const std::function<void()> &fill);
    // The table's stock left it at a refresh: its label and box are emptied.
    void forgetStock(const QTableView *view);
    // The stock the box arms: the current one of its table. With none the
    // box goes back quietly and the log says why.
    Stock *armingTarget(QCheckBox *box, const QTableView *view, bool checked);
    // A lower table's stock made current: its arming into box (quietly),
    // its name into label, then, for the user's pick, the code sent.
    void showLowerStock(Stock *stock, QCheckBox *box, bool Stock::*armed, QLabel *label, bool picked = true);
    // Each arming box shows the mark of its table's current stock as it is
    // now (unticked with none), quietly: a mark changed by a key, by the
    // other 执行 box, by the scanner or by a reload shows at once.
    void showArming();
    // The automatic buy reads the marks, so no stock stays armed where no
    // table offers the box that shows it: 执行 only in 顺势而为, 一剑封喉 and
    // 备标池, 峰回路转 only in its own list, and the alert dialog's 允许买入
    // only in 备标池, the one table that opens it.
    void dropHiddenArming();
    void announce(const QString &code);
    void lowerLeftKey(int key);
    void lowerRightKey(int key);
    void toggleArming(QCheckBox *box);
    void sortByHeader(StockPtrList &list, FightModel *model, QTableView *view, int column);

    bool quiet = false;
};
