#pragma once

// Stand-in for the main window's own slots and signals that the trade, hub,
// data-update and settings parts of the shell bring. The wiring
// (mainwindow_wiring.cpp) makes every row whose receiver is one of these
// against this object, so no row is missing while a part is not built; when
// the part lands, its row moves to the main window and the slot leaves here.
//
// Rows it serves:
//  - workers: realDataFinished and getTableDataFinished → showtable;
//    clickTimer → checkclick.
//  - links and login: marketInfo's realDataFinished and priceDriver,
//    skipStartupUpdateRequested, monitor's processwin.
//  - pages and workers: every row to a main-window slot of the trading
//    assistant, the market-table hub, the data updates and the settings
//    page, and the main-window signal updatecode.
//
// GUI thread only; every slot does nothing.

#include <QObject>
#include <QString>

class ShellSlots : public QObject
{
    Q_OBJECT
public:
    explicit ShellSlots(QObject *parent = nullptr) : QObject(parent) {}

    // The stock-information refresh is running (its rights summary waits).
    bool stockInfoRunning = false;

signals:
    void updatecode();

public slots:
    // Market-table hub and status-bar index entries.
    void showtable(int type) { Q_UNUSED(type) }
    void pricechange(int id) { Q_UNUSED(id) }
    void popwincreate() {}
    void showtoplist(int source) { Q_UNUSED(source) }
    void showhistrymodel(int kind) { Q_UNUSED(kind) }
    void showhistrylimitup(int kind) { Q_UNUSED(kind) }
    void showhistryfeature(const QString &date) { Q_UNUSED(date) }
    void updatetactics() {}
    void getindustrylinks(const QString &text) { Q_UNUSED(text) }
    void hotindustrylinks(const QString &text) { Q_UNUSED(text) }
    void hotconceptlinks(const QString &text) { Q_UNUSED(text) }
    void getconceptlinks(const QString &text) { Q_UNUSED(text) }

    // Trade signals, positions and the local link.
    void checkclick() {}
    void linknet(const QString &text, int kind) { Q_UNUSED(text) Q_UNUSED(kind) }
    void linktosrv(bool on) { Q_UNUSED(on) }
    void selltrade(int orderid) { Q_UNUSED(orderid) }
    void showtrades(const QString &tradeinfo, int pos) { Q_UNUSED(tradeinfo) Q_UNUSED(pos) }
    void custombuy(const QString &tradeinfo, int pos) { Q_UNUSED(tradeinfo) Q_UNUSED(pos) }
    void dosavepositions(int row) { Q_UNUSED(row) }
    void dodelpositions(int orderid) { Q_UNUSED(orderid) }
    void doaddpositions() {}

    // Data updates, stock information, clean-up, upgrade, energy rebuild.
    void onSkipStartupAutoUpdateRequested() {}
    void processwin(int percent) { Q_UNUSED(percent) }
    void curprocess(int value, const QString &info) { Q_UNUSED(value) Q_UNUSED(info) }
    void startLimitupRefill(bool askFirst) { Q_UNUSED(askFirst) }
    void updateModelData() {}
    void checkgetdays() {}
    void startUpgradeDownload() {}
    void startStockInfoRefreshWorkflow() {}
    void onPinyinUpdateFinished(int updated, int total, int skipped) { Q_UNUSED(updated) Q_UNUSED(total) Q_UNUSED(skipped) }
    void finishStockInfoRefreshWorkflow() {}
    void clearstock() {}
    void rebuildEnergyFlow() {}
    void loadreson(const QString &path) { Q_UNUSED(path) }

    // Settings page.
    void applyKlineColorScheme(const QString &schemeId) { Q_UNUSED(schemeId) }

};
