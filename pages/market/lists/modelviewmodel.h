#pragma once

// The market page's tab "梯队": four model slots, each a combo of the
// server's models for its window (modelList, windows 1 to 4), a count label
// and a table of the stocks the chosen model selected; the box "配置" with
// the change filter, three more filters and the day stepper; and the box
// "市场情绪" with the limit-up ladder (limitupRows).
//
// Live mode (shownDate is lastDataDate, or not set yet): a slot's stocks
// come from the scanner (reqmodelbuffer, answered by updatemodelwin into
// modelWindowStocks). A past day: the page reads the day's saved list
// (DataFile::readPoolFile). The main window moves the day (showhistrymodel)
// and loads the ladder (showtoplist).
//
// A row the user makes current sends telltdx, then getconcept_industry; a
// refresh keeps every table's current row number without sending it.
//
// GUI thread only; modelWindowStocks is copied under modelWindowStocksMutex.

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <array>

class QBoxLayout;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QModelIndex;
class QPushButton;
class QSpinBox;
class QTableView;
class ModelModel;
class Toplist;

class ModelViewModel : public QWidget
{
    Q_OBJECT
public:
    explicit ModelViewModel(QWidget *parent = nullptr);

    // Fills the four combos from modelList (numbering the entries with
    // assignModelKeys) and selects in each the saved entry
    // ("Custom/selectedmodel") at the first fill, afterwards the entry of
    // the same name; then runs each slot's combo handler once.
    void restoreSelectedModels();
    // Live: asks the scanner for the four slots; a past day: reads its saved
    // lists. Then refills the ladder.
    void requestModelBuffers();
    // Reads the four saved lists of shownDate; a slot whose list cannot be
    // read keeps its rows, and a box names it.
    void showHistoryModels();
    // Re-shows all five tables keeping their current rows, quietly.
    void refreshTables();
    // Sets the four model tables and count labels from the slot lists.
    void refreshCounts();
    // Writes "Custom/selectedmodel" when all four selections are 0 to 19.
    void saveSelectedModels();
    void applyTheme();
    // Live mode: no day chosen yet, or the newest data day.
    bool isLive() const;

    // Header helpers (also for tests): sort a slot's list or the ladder.
    void sortModelStocksByColumn(int slot, int column);
    void sortLadderRowsByColumn(int column);

    // Day shown, "yyyy-MM-dd"; written by the main window.
    QString shownDate;
    // Current index of each model combo; -1 until one is selected.
    std::array<int, 4> selectedEntries{{-1, -1, -1, -1}};
    // The parts last read from "Custom/selectedmodel".
    QStringList savedSelection;

    QPushButton *todayButton = nullptr;   // 今天
    QPushButton *prevDayButton = nullptr; // 《
    QPushButton *nextDayButton = nullptr; // 》
    QDateEdit *ladderDateEdit = nullptr;  // shows shownDate
    QSpinBox *upperSpin = nullptr;        // limitIncPercent
    QSpinBox *lowerSpin = nullptr;        // downIncPercent
    QSpinBox *boardSpin = nullptr;        // ladderMinBoards
    std::array<QLabel *, 4> countLabels{};
    QCheckBox *limitBox = nullptr;        // 限制
    QCheckBox *energyBox = nullptr;       // 能量中心
    QCheckBox *strongBox = nullptr;       // 强势股
    QCheckBox *noLimitUpBox = nullptr;    // 过滤涨停
    std::array<QTableView *, 4> modelTables{};
    QTableView *toplistView = nullptr;    // the ladder
    std::array<QComboBox *, 4> modelCombos{};
    QComboBox *sourceBox = nullptr;       // 人气高标梯队 / 实际连板梯队
    std::array<ModelModel *, 4> models{};
    Toplist *toplistModel = nullptr;

signals:
    void getconcept_industry(const QString &code);
    void reqmodelbuffer(const QString &name, int slot);
    void telltdx(const QString &code);
    void showtoplist(int index);
    void showhistrymodel(int how);

public slots:
    // The scanner filled a slot: how 1 sorts it for the board first. While
    // a past day is shown the slot takes that day's saved list again.
    void updatemodelwin(int slot, int how);
    void onComboBox1IndexChanged(int index);
    void onComboBox2IndexChanged(int index);
    void onComboBox3IndexChanged(int index);
    void onComboBox4IndexChanged(int index);

private:
    void buildUi();
    static QList<QBoxLayout *> lineStack(QWidget *host, int lineCount);
    void connectSignals();
    static void styleModelTable(QTableView *view);
    static void setModelTableColumnWidths(QTableView *view);
    // On a past day a list that cannot be read leaves the slot's model and
    // rows as they were (said).
    void onComboIndexChanged(int slot, int index);
    // The words for slots whose list of shownDate could not be read.
    QString listsNotReadText(const QList<int> &windows) const;
    void setSlotRows(int slot);
    void setCountLabel(int slot);
    void setLadderRows();
    void onModelRowChanged(int slot, const QModelIndex &current);
    void onLadderRowChanged(const QModelIndex &current);
    // which: 0 限制, 1 能量中心, 2 强势股, 3 过滤涨停.
    void setFilter(int which, bool on);

    bool quiet = false;
};
