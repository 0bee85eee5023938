#pragma once

// Stand-in for the market page and its three right-hand tabs (the buy-point
// monitor, the limit-up page and the ladder), until the market list pages
// are built. Each keeps the members, signals and slots the main window uses,
// so the shell is wired as it will stay; the list methods do nothing yet.
// The page shows its date field, clock label and news line over its
// left-hand stack, which holds a label saying the lists are not built yet
// and the embedded chart panel ("marketLeftEmbeddedChartPage"), shown
// first so the program has a live chart before the real page exists.
//
// GUI thread only.

#include <QString>
#include <QWidget>

class QAbstractItemView;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGridLayout;
class QLabel;
class QPushButton;
class QStackedWidget;
class EmbeddedNavChartPanel;
class QTextEdit;
class LimitupModel;
class Toplist;
struct Stock;

// The buy-point monitor tab ("vu").
class FightPage : public QWidget
{
    Q_OBJECT
public:
    explicit FightPage(QWidget *parent = nullptr) : QWidget(parent) {}
    void refreshTables() {}
    void refreshModelTables() {}
    void loadReservePool() {}

signals:
    void getconcept_industry(const QString &code);
    void telltdx(const QString &code);

public slots:
    void sortselfstock(int column) { Q_UNUSED(column) }
    void StopFallFound(Stock *stock) { Q_UNUSED(stock) }
    void zbready(const QString &text, int kind) { Q_UNUSED(text) Q_UNUSED(kind) }
    void fqready(const QString &text) { Q_UNUSED(text) }
    // Clears the monitor's tables and log (the market clock at 9:26).
    void ClearKelvaneView() {}
};

// The limit-up tab ("涨停").
class LimitUpPage : public QWidget
{
    Q_OBJECT
public:
    explicit LimitUpPage(QWidget *parent = nullptr);
    void refreshLimitupBoard() {}
    void refreshStrengthBoard() {}
    void selectFirstRow() {}
    // The "今日" list is selected (the monitor timer refreshes it while the
    // market is open).
    bool todaySelected() const;
    // The "昨日" list and the "周榜" ranking are selected.
    bool yesterdaySelected() const;
    bool weekSelected() const;

    QPushButton *todayButton = nullptr;
    QPushButton *yesterdayButton = nullptr;
    QPushButton *weekButton = nullptr;
    LimitupModel *boardModel = nullptr; // the limit-up board

signals:
    void getconcept_industry(const QString &code);
    void telltdx(const QString &code);
    void startThreadTable(int kind);
};

// The ladder tab ("梯队").
class ModelViewModel : public QWidget
{
    Q_OBJECT
public:
    explicit ModelViewModel(QWidget *parent = nullptr);
    void refreshTables() {}
    void requestModelBuffers() {}
    void restoreSelectedModels() {}
    void showHistoryModels() {}
    // Writes "Custom/selectedmodel"; the stand-in has no selection and
    // writes nothing, so the stored one survives.
    void saveSelectedModels() {}

    // The ladder's date (text and edit), its source box (0 database, 1
    // top-list file) and top-list model with its view; null until the tab
    // is built.
    QString dateText;
    QDateEdit *ladderDateEdit = nullptr;
    QComboBox *sourceBox = nullptr;
    Toplist *toplistModel = nullptr;
    QAbstractItemView *toplistView = nullptr;

signals:
    void getconcept_industry(const QString &code);
    void telltdx(const QString &code);
    void showtoplist(int kind);
    void showhistrymodel(int kind);
    void reqmodelbuffer(const QString &date, int window);

public slots:
    void updatemodelwin(int window, int count) { Q_UNUSED(window) Q_UNUSED(count) }
};

class MarketPage : public QWidget
{
    Q_OBJECT
public:
    explicit MarketPage(QWidget *parent = nullptr);

    // Restyles the page for the skin, the clock label back to its normal
    // colours included.
    void applyTheme();
    void applyLabelStyles() {}
    void reloadCustomHots() {}
    // Re-applies the realtime source to the embedded chart while it shows.
    void applyRealtimeSource();
    void clearMarketLists() {}
    void refreshLists() {}
    void refreshIndustryList() {}
    void refreshConceptList() {}
    void rebuildLinkButtons(QGridLayout *grid, const QString &text) { Q_UNUSED(grid) Q_UNUSED(text) }
    QString currentRightTabText() const { return QStringLiteral("vu"); }
    // The embedded chart's stock.
    QString currentCode() const;
    QString currentName() const;
    QWidget *leftTabStrip() const { return nullptr; }
    void showStock(const QString &code, const QString &name, const QString &market);
    void showStockInChart(const QString &code, const QString &name, const QString &market);
    void toggleEmbeddedChart();
    void setFavoritePanelChecked(bool checked);

    // The chart panel of the left stack, "marketLeftEmbeddedChartPage"
    // (settings under "Market/embedded_nav"); active while it is shown.
    EmbeddedNavChartPanel *embeddedChartPanel() const { return embeddedPanel; }

    // Members the shell uses.
    QPushButton *updateButton = nullptr;      // "更新数据"
    QPushButton *modelUpdateButton = nullptr; // "更新模型"
    QDateEdit *dateEdit = nullptr;            // the data date, "yyyy-MM-dd"
    QLabel *clockLabel = nullptr;             // the market clock's text
    QLabel *newsLabel = nullptr;              // rich text; links open in the browser
    QPushButton *wjfToggle = nullptr;         // 网际风 switch (checkable)
    QCheckBox *lanLinkBox = nullptr;          // LAN link
    QLabel *conceptLabel = nullptr;
    QLabel *industryLabel = nullptr;
    QTextEdit *descriptionBox = nullptr;
    QGridLayout *linkButtonGrid = nullptr;
    QStackedWidget *leftStack = nullptr;
    FightPage *fightPage = nullptr;
    LimitUpPage *limitUpPage = nullptr;
    ModelViewModel *modelTab = nullptr;
    QWidget *sentimentDialog = nullptr; // made on demand

signals:
    void embeddedChartKeyInput(const QString &text);
    void requestFavoritePanel(bool show);
    void addToFavoritePoolRequested(const QString &code, const QString &name);
    void telltdx(const QString &code);
    void popwincreate();
    void getindustrylinks(const QString &text);
    void hotindustrylinks(const QString &text);
    void hotconceptlinks(const QString &text);
    void getconceptlinks(const QString &text);

public slots:
    void updatemarket() {}
    // The sentiment dialog was closed by its own toggle.
    void unchecked() {}
    void onEmbeddedChartKeyWizardSearch(const QString &type, const QString &code, const QString &name,
                                        const QString &market);

private:
    // The panel's toggle: the stand-in has no right-hand area to fold yet.
    void setRightAreaCollapsed(bool collapsed) { Q_UNUSED(collapsed) }

    EmbeddedNavChartPanel *embeddedPanel = nullptr;
};
