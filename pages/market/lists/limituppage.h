#pragma once

// The market page's tab "涨停": on the left the limit-up board, one of
// three lists chosen with 今日 (todayLimitupRows), 昨日 (dayLimitupRows) and
// 周榜 (limitupWeekRows, built here); on the right the strength board over
// strengthList (strengthlist.h) with its range, move-out bound, filters,
// keys and help. A row the user makes current sends getconcept_industry,
// then telltdx, with the code. The page fetches nothing: the main window
// tells it when to refresh, and a refresh keeps the current stock (wherever
// its row went, or no current row once it left) without sending it again.
//
// GUI thread only. Lists other threads write are copied under their guard
// (todayLimitupMutex, strengthListMutex) before a model gets them.

#include "markettables.h"
#include "stock.h"

#include <QWidget>

#include <vector>

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QModelIndex;
class QPushButton;
class QTableView;
class LimitupModel;
class RealPriceModel;
class SmoothRadioButton;
struct LimitupRow;

class LimitUpPage : public QWidget
{
    Q_OBJECT
public:
    explicit LimitUpPage(QWidget *parent = nullptr);

    // Refill a board from its list keeping the current stock, quietly.
    void refreshLimitupBoard();
    void refreshStrengthBoard();
    // Refills the strength board, leaving the selection alone.
    void reloadStrengthBoard();
    // Makes row 0 of the limit-up board current without a word: no stock
    // is sent, the user picked none.
    void selectFirstRow();
    // Restyles the radios and spin boxes for skinIndex.
    void applyTheme();

    // 周榜: the hundred stocks with the highest five-day change.
    void buildWeeklyGainRows();
    // The count stocks with the highest week as the board shows it (inc5, with
    // the quote's day once it is after the stored day), highest first; of stocks
    // tied at the last place the one met first is kept. A bounded
    // min-heap, one pass. Caller holds stockTableLock for read.
    static StockPtrList topFiveDayGainers(const StockPtrList &stocks, size_t count = 100);

    // Which list the board shows.
    bool todaySelected() const;
    bool yesterdaySelected() const;
    bool weekSelected() const;
    // A copy of the list the board shows: 今日 today's, 周榜 the weekly
    // ranking, else the last day's.
    std::vector<LimitupRow> shownRows() const;

    SmoothRadioButton *todayRadio = nullptr;     // 今日
    SmoothRadioButton *yesterdayRadio = nullptr; // 昨日
    SmoothRadioButton *weekRadio = nullptr;      // 周榜
    QCheckBox *energyBox = nullptr;              // 能量
    QCheckBox *strongBox = nullptr;              // 强势股
    QCheckBox *firstBoardBox = nullptr;          // 首板
    QDoubleSpinBox *upperSpin = nullptr;         // strengthUpperBound
    QDoubleSpinBox *lowerSpin = nullptr;         // strengthLowerBound
    QDoubleSpinBox *moveOutSpin = nullptr;       // strengthMoveOutBound
    QPushButton *updateButton = nullptr;         // 更新
    QPushButton *helpButton = nullptr;           // 帮助
    QLabel *rangeLabel = nullptr;
    QLabel *moveOutLabel = nullptr;
    LimitupModel *boardModel = nullptr;
    QTableView *strengthView = nullptr;
    QTableView *limitupView = nullptr;
    RealPriceModel *strengthModel = nullptr;

    // The stock of the strength board's current row as it is now; nullptr
    // when no row is current.
    Stock *currentStrengthStock() const;

signals:
    void getconcept_industry(const QString &code);
    void telltdx(const QString &code);
    void startThreadTable(int kind);

public slots:
    void onUpperBoundChanged(double value);
    void onLowerBoundChanged(double value);
    void onMoveOutBoundChanged(double value);
    // 更新: rebuild, sort by change in the shared direction, reload.
    void rebuildAndSortStrengthList();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onLimitupRowChanged(const QModelIndex &current);
    void onStrengthRowChanged(const QModelIndex &current);
    void onLimitupHeaderClicked(int column);
    void onStrengthHeaderClicked(int column);
    void showTodayRows();
    void showLastDayRows();
    void setBoardRows();
    void setStrengthRows();
    // Space, Home, keypad Enter and Delete on the current strength stock;
    // what the key did to it.
    ListKeyMove applyStrengthKey(int key);
    void readRangeSettings();
    void writeRangeSetting();

    bool quiet = false; // a refresh restores a row
};
