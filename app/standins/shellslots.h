#pragma once

// Stand-in for the main window's own slots that the data-update and settings
// part of the shell brings. The wiring
// (mainwindow_wiring.cpp) makes every row whose receiver is one of these
// against this object, so no row is missing while a part is not built; when
// the part lands, its row moves to the main window and the slot leaves here.
//
// Rows it serves:
//  - links and login: skipStartupUpdateRequested, monitor's processwin.
//  - pages and workers: every row to a main-window slot of the data
//    updates (refills, model update, progress, stock information, clean-up,
//    upgrade, energy rebuild, limit-up reasons).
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

public slots:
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
};
