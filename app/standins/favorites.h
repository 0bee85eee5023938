#pragma once

// Stand-in for the training room's tactic-pool tree, until the tactic pools
// are built: the signals the main window connects and the hand-off of a
// chart command to the training room. It shows nothing.
//
// Rows it serves (the main window's page wiring): linknet → the main
// window's linknet; showlimitup and showenergy → the training room's slots
// of the same names.
//
// GUI thread only.

#include "chartcmd.h"

#include <QString>
#include <QWidget>

class Favorites : public QWidget
{
    Q_OBJECT
public:
    explicit Favorites(QWidget *parent = nullptr);

    // What a click on a stock leaf does: tacticCode, showenergy with the
    // leaf's date, the "SHOW_HISTORY" command into pendingChartCmd for view
    // viewId (chartCmdWindowId), chartCmdFromPool = 1, tellChart, and last
    // the code to the local link (linknet, kind 0), which clears the flag
    // again when the link sends.
    void showStockInTrainingRoom(const QString &code, const QString &name, const QString &date,
                                 const QString &viewId);

signals:
    void linknet(const QString &text, int kind);
    void showlimitup(const QString &date);
    void showenergy(const QString &date);
    // The training room handles it at once (same thread).
    void tellChart(const QString &viewId, const ChartCmd &cmd);
};
