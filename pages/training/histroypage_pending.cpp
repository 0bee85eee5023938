// Entry points of the room's features that come next. Each does nothing yet;
// the feature that owns it moves it to its own file.

#include "histroypage.h"

#include "pairview.h"

// Realtime mode and its feeds.
void HistroyPage::setRealtimeMode(bool on)
{
    Q_UNUSED(on)
}

void HistroyPage::switchRealtimeSource() {}

void HistroyPage::reloadViewForPeriod(const QString &viewId)
{
    Q_UNUSED(viewId)
}

void HistroyPage::requestIntradayUpdate() {}

void HistroyPage::onGatewayHistory(const QString &key, const QVector<KlineGatewayClient::WsBar> &bars)
{
    Q_UNUSED(key) Q_UNUSED(bars)
}

void HistroyPage::onGatewayDelta(const QString &key, const KlineGatewayClient::WsBar &bar)
{
    Q_UNUSED(key) Q_UNUSED(bar)
}

void HistroyPage::onGatewayConnectionChanged(bool connected)
{
    Q_UNUSED(connected)
}

void HistroyPage::onWjfChartHistory(const QString &codeWithMarket, const QString &period, bool isIndex,
                                    const KLineList &bars)
{
    Q_UNUSED(codeWithMarket) Q_UNUSED(period) Q_UNUSED(isIndex) Q_UNUSED(bars)
}

void HistroyPage::onChartQuoteUpdated(const QString &codeWithMarket, bool isIndex, qlonglong epochSecs, double open,
                                      double high, double low, double close, double cumulativeVolume,
                                      double cumulativeAmount)
{
    Q_UNUSED(codeWithMarket) Q_UNUSED(isIndex) Q_UNUSED(epochSecs) Q_UNUSED(open) Q_UNUSED(high) Q_UNUSED(low)
    Q_UNUSED(close) Q_UNUSED(cumulativeVolume) Q_UNUSED(cumulativeAmount)
}

void HistroyPage::onIntradayM1Buffered(const QString &code, bool isIndex, const QString &latestDateKey,
                                       const QByteArray &payload)
{
    Q_UNUSED(code) Q_UNUSED(isIndex) Q_UNUSED(latestDateKey) Q_UNUSED(payload)
}

// Tool bar.
void HistroyPage::updateModeButton() {}
void HistroyPage::refreshToolBarButtons() {}
void HistroyPage::updateReplayControls() {}
void HistroyPage::refreshChanAction() {}
void HistroyPage::hideDrawToolBarForContextChange() {}

void HistroyPage::setDetachButtonVisible(bool visible)
{
    Q_UNUSED(visible)
}

void HistroyPage::setFavoritePanelChecked(bool checked)
{
    Q_UNUSED(checked)
}

// View modes, stock header, theme and saved state.
void HistroyPage::setViewMode(int mode)
{
    Q_UNUSED(mode)
}

void HistroyPage::updateCompareOverlays() {}

void HistroyPage::setCompareRatio(double ratio)
{
    Q_UNUSED(ratio)
}

void HistroyPage::updateStockHeader(const QString &symbol, const QString &name, double close, double chg, double pct)
{
    Q_UNUSED(symbol) Q_UNUSED(name) Q_UNUSED(close) Q_UNUSED(chg) Q_UNUSED(pct)
}

void HistroyPage::applyStoneRoomTheme() {}

void HistroyPage::saveChartSplitSizes(int mode)
{
    Q_UNUSED(mode)
}

void HistroyPage::saveStoneRoomState() {}
void HistroyPage::restoreChartState() {}

// Limit-up and energy panels.
void HistroyPage::reloadEnergyList() {}
void HistroyPage::refreshHisLimitupTable() {}

void HistroyPage::showlimitup(const QString &date)
{
    Q_UNUSED(date)
}

void HistroyPage::showenergy(const QString &date)
{
    Q_UNUSED(date)
}

void HistroyPage::onEnergyRowChanged(const QModelIndex &current)
{
    Q_UNUSED(current)
}

void HistroyPage::scrollHisLimitupToRow(int row)
{
    Q_UNUSED(row)
}

void HistroyPage::scrollEnergyToRow(int row)
{
    Q_UNUSED(row)
}

void HistroyPage::editLimitupNote(const QModelIndex &index)
{
    Q_UNUSED(index)
}

// Notes editor.
void HistroyPage::showcontent(const QString &note)
{
    Q_UNUSED(note)
}

// Followed pools.
void HistroyPage::openStrategySquare() {}
void HistroyPage::loadFollowCache() {}
