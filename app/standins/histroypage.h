/*
 * Offers the calls, signals and widgets of the training page while doing no work of its own in
 * them. The inline setters and slots discard their arguments, and the queries answer with an empty
 * string or false. The constructor fills the widget pointers, which callers then use directly.
 */
#pragma once

// Stand-in for the training room, until it is built: the members, signals
// and slots the main window uses; a centred label says the page is not
// built yet. GUI thread only.

#include <QByteArray>
#include <QString>
#include <QWidget>

// The header holds only pointers to these types, so declaring them is enough; code that uses the
// objects must include their own headers.
class Favorites;
class HisLimitupModel;
class EnergyList;
class QComboBox;
class QPushButton;

class HistroyPage : public QWidget
{
    Q_OBJECT
public:
    explicit HistroyPage(QWidget *parent = nullptr);

    void applyStoneRoomTheme() {}
    void switchRealtimeSource() {}
    // An empty code and name are the answer even after openStock, which stores nothing.
    QString currentCode() const { return QString(); }
    QString currentName() const { return QString(); }
    void openStock(const QString &code, const QString &name, const QString &market)
    {
        Q_UNUSED(code) Q_UNUSED(name) Q_UNUSED(market)
    }
    bool isTraceTabActive() const { return false; }
    void refreshHisLimitupTable() {}
    void reloadEnergyList() {}
    void requestChartReload(bool reload) { Q_UNUSED(reload) }
    void setDetachButtonVisible(bool visible) { Q_UNUSED(visible) }
    void setFavoritePanelChecked(bool checked) { Q_UNUSED(checked) }

    // Row 0 is the fixed entry, so tacticNames[i] sits in row i + 1.
    QComboBox *tacticBox = nullptr;          // the tactic choice list: "仅按特征" and tacticNames
    EnergyList *energyModel = nullptr;       // the energy-flow list
    // The buttons are children of the page and go with it; code that holds these pointers must not
    // delete them.
    QPushButton *limitupRefillButton = nullptr; // "更新涨停"
    QPushButton *previousButton = nullptr;
    QPushButton *nextButton = nullptr;
    QPushButton *marketFileButton = nullptr;
    // The constructor leaves this null, so test it before use.
    HisLimitupModel *hisLimitupModel = nullptr; // the limit-up history table's model
    QString limitupDateText;
    QString limitupDateText2;
    Favorites *favorites = nullptr; // the tactic-pool tree

signals:
    void detachWindowRequested();
    void requestFavoritePanel(bool show);
    void addToFavoritePoolRequested(const QString &code, const QString &name);
    void telltdx(const QString &code);
    void requestIntradayStockKline(const QString &code);
    void requestIntradayIndexKline(const QString &code);
    void showhistrylimitup(int kind);
    void showhistryfeature(const QString &text);

public slots:
    // Takes the same argument as the Favorites signal of this name, as showenergy does, so the two
    // can be connected directly.
    void showlimitup(const QString &date) { Q_UNUSED(date) }
    void showenergy(const QString &date) { Q_UNUSED(date) }
    void onKeyWizardSearch(const QString &type, const QString &code, const QString &name, const QString &market)
    {
        Q_UNUSED(type) Q_UNUSED(code) Q_UNUSED(name) Q_UNUSED(market)
    }
    void hideDrawToolBarForContextChange() {}
    void onIntradayM1Buffered(const QString &code, bool isIndex, const QString &latestDateKey,
                              const QByteArray &payload)
    {
        Q_UNUSED(code) Q_UNUSED(isIndex) Q_UNUSED(latestDateKey) Q_UNUSED(payload)
    }
    void showReplaySearchFromExternal(const QString &code, const QString &name) { Q_UNUSED(code) Q_UNUSED(name) }
    void syncReplayResultsFromExternal(const QString &code, const QString &name) { Q_UNUSED(code) Q_UNUSED(name) }
};
