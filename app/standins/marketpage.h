#pragma once

// Stand-in for the market page until it is built: it hosts the real
// right-hand tabs of pages/market (the buy-point monitor "Kelvane", the
// limit-up page "涨停" and the ladder "梯队") and the market-sentiment window,
// and keeps the members, signals and slots the main window uses, so the
// shell is wired as it will stay; the left lists do nothing yet.
// The page shows its date field, clock label and news line over its
// left-hand stack, which holds a label saying the lists are not built yet
// and the embedded chart panel ("marketLeftEmbeddedChartPage"), shown
// first so the program has a live chart before the real page exists.
//
// GUI thread only.

#include "fightpage.h"
#include "limituppage.h"
#include "modelviewmodel.h"
#include "topstatepage.h"

#include <QPointer>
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
class QTabWidget;
class QTextEdit;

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
    // Empties the strength list and the buy-point monitor's lists and shows
    // them empty.
    void clearMarketLists();
    void refreshLists() {}
    void refreshIndustryList() {}
    void refreshConceptList() {}
    void rebuildLinkButtons(QGridLayout *grid, const QString &text) { Q_UNUSED(grid) Q_UNUSED(text) }
    // The title of the right tab shown ("Kelvane", "涨停" or "梯队"), and
    // the tab itself (the buy-point tab has fightPageObjectName).
    QString currentRightTabText() const;
    QWidget *currentRightTab() const;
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
    QTabWidget *rightTabWidget = nullptr;
    FightPage *fightPage = nullptr;
    LimitUpPage *limitUpPage = nullptr;
    ModelViewModel *modelTab = nullptr;
    QCheckBox *marketBox = nullptr;              // 市场: the sentiment window
    QPointer<TopStatePage> sentimentDialog;      // one at a time, made on demand

    // 市场 ticked: opens the sentiment window (popwincreate) or raises the
    // one that is open.
    void openSentimentDialog();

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
    // The sentiment window was closed by its own button: 市场 unticked.
    void unchecked();
    void onEmbeddedChartKeyWizardSearch(const QString &type, const QString &code, const QString &name,
                                        const QString &market);

private:
    // The panel's toggle: the stand-in has no right-hand area to fold yet.
    void setRightAreaCollapsed(bool collapsed) { Q_UNUSED(collapsed) }

    EmbeddedNavChartPanel *embeddedPanel = nullptr;
};
