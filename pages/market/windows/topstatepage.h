#pragma once

// The always-on-top window "市场情绪": the ladder of popular limit-up stocks
// of the newest data day (popularityRows) and the ranking of stocks beyond
// ±8 % (upDownRanking). Both follow the live quotes while it is open
// (updatepopwin). A stock the user makes current sends telltdx, then
// getconcept_industry. Closing it sends unchecked() and deletes it; one at a
// time (openOrRaise). GUI thread only.

#include "stock.h"

#include <QDialog>
#include <QPointer>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QModelIndex;
class QRadioButton;
class QSpinBox;
class QTableView;
class Toplist;
class UpDownModel;

// The ranking: the first 100 stocks of stockList beyond ±8 % (in the
// direction of the 涨跌 box), sorted largest move first. GUI thread only.
extern StockPtrList upDownRanking;

class TopStatePage : public QDialog
{
    Q_OBJECT
public:
    explicit TopStatePage(QWidget *parent = nullptr);

    // The window held by current, raised, or a new one (with parent) when
    // there is none; *created tells which. A new one reads the newest day's
    // popularity rows first and is shown.
    static TopStatePage *openOrRaise(QPointer<TopStatePage> &current, QWidget *parent, bool *created = nullptr);

    // Rebuilds upDownRanking and shows it.
    void rebuildUpDownList();

    QSpinBox *boardSpin = nullptr;
    QTableView *rankingTable = nullptr;
    QTableView *ladderTable = nullptr;
    QComboBox *typeCombo = nullptr;
    Toplist *ladderModel = nullptr;
    QRadioButton *mainBoardButton = nullptr; // 主板
    QRadioButton *chiNextButton = nullptr;   // 创业板
    QRadioButton *allButton = nullptr;       // 全部
    UpDownModel *rankingModel = nullptr;
    QCheckBox *directionBox = nullptr;       // 涨跌: ticked risers, else fallers

signals:
    void telltdx(const QString &code);
    void getconcept_industry(const QString &code);
    void unchecked();

public slots:
    // The main window's periodic refresh: live changes into the ladder
    // rows, then the ranking again.
    void updatepopwin();
    void updateToplistView();
    void updateInclistView();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildUi();
    void connectSignals();
    // The words for the data date's ladder that could not be read.
    static QString rowsNotReadText();
    void onLadderRowChanged(const QModelIndex &current);
    // The type of the ladder rows shown (the type box's index).
    int shownType = 0;
    void onRankingRowChanged(const QModelIndex &current);
};
