#pragma once

// The chart panel the market page shows in its left-hand stack: one chart
// view "market_embedded_nav" under the chart-page tool bar and stock header,
// fed by the page feed (the K-line gateway or the 网际风 channel), showing
// the stock chosen with the key wizard and remembering it under
// "<prefix>/code" and "<prefix>/name" of chartSettings between runs.
//
// Keys under the prefix ("Market/embedded_nav" on the market page):
//   /code, /name          the stock; every setStock and destruction
//   /periodId             0-9, default 5; every period choice and destruction
//   /visibleCount         80-420, default 420; destruction, when the view has bars
//   /commonDrawTools      the common drawing tools (1, 2, 4, 11 when absent)
//
// The market page switches the panel active while it shows it: an inactive
// panel asks for no bars and drops what it asked. A digit, letter or "."
// typed over the panel becomes keyWizardInput; the host opens the key
// wizard and hands the choice back through onKeyWizardSearch.
//
// GUI thread only; the 网际风 answers reach the feed queued.

#include <QPointer>
#include <QString>
#include <QWidget>

class ChartPageFeed;
class ChartPageToolBar;
class ChartService;
class ChartStockHeader;
class ChartView;

class EmbeddedNavChartPanel : public QWidget
{
    Q_OBJECT
public:
    static const QString viewIdText; // "market_embedded_nav"

    explicit EmbeddedNavChartPanel(const QString &settingsPrefix, QWidget *parent = nullptr);
    ~EmbeddedNavChartPanel() override;

    bool eventFilter(QObject *watched, QEvent *event) override;

    void setActive(bool active);
    bool isActive() const { return active; }

    // Shows a stock or index. An empty code takes the saved one (and then
    // an empty name the saved name); nothing saved gives 999999 上证指数. A
    // code that is not six digits (after an optional SH/SZ) is ignored.
    void setStock(const QString &code, const QString &name, const QString &market);
    // Whether the view shows the stock or index setStock would show for
    // these (one instrument whatever form its code came in).
    bool showsStock(const QString &code, const QString &name, const QString &market) const;
    // The key wizard's choice: "个股" shows the stock, the command names
    // move the view or switch its period.
    void onKeyWizardSearch(const QString &type, const QString &code, const QString &name, const QString &market);
    QString currentCode() const;
    QString currentName() const;

    // (Re)starts the feed from the source wjfRealtimeEnabled selects.
    void applyRealtimeSource();
    void applyTheme();
    void setFavoritePanelChecked(bool checked);
    void setRightPanelToggleChecked(bool checked);
    // A period action's choice (0-9): the view switches and reloads, the id
    // is saved.
    void selectPeriod(int periodId);
    // Writes code, name, period and visible count (see above).
    void saveState();

    QString settingsPrefix() const { return prefix; }
    ChartView *view() const;
    ChartService *chartService() const { return service; }
    ChartPageToolBar *toolBarRow() const { return toolBar; }
    ChartStockHeader *stockHeader() const { return header; }
    ChartPageFeed *feed() const { return pageFeed; }

    // The visible count kept under /visibleCount: 0 or less 420, else 80..420.
    static int clampVisibleCount(int count);

signals:
    void keyWizardInput(QString text);
    void requestFavoritePanel(bool visible);
    void addToFavoritePoolRequested(QString code, QString name);
    void rightPanelCollapsedChanged(bool collapsed);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    // The code and name setStock shows; an empty code for one that is no
    // stock code.
    struct ShownStock
    {
        QString code;
        QString name;
    };
    ShownStock resolveStock(const QString &code, const QString &name, const QString &market) const;
    void buildUi();
    void connectSignals();
    void refreshHeader();
    QString key(const char *name) const;

    QString prefix;
    ChartService *service = nullptr;
    QPointer<ChartView> chartView;
    QWidget *chartHost = nullptr;
    ChartPageToolBar *toolBar = nullptr;
    ChartStockHeader *header = nullptr;
    ChartPageFeed *pageFeed = nullptr;
    bool viewSignalsConnected = false;
    bool active = true;
};
