#pragma once

#include "loginwindow.h"

#include <QMainWindow>
#include <QString>

// The program's main window. Its constructor runs the start-up (settings,
// UI scale, skin); for now it shows one chart view fed by generated bars.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);

signals:
    // Commands to the workers and pages; 2 = recount and refresh the tables.
    void command(int kind);

public slots:
    // Switches to the skin whose style sheet is at path. The caller has set
    // skinIndex and applied its colour set. A sheet that cannot be read
    // changes nothing (not even Setup/skin).
    void changeskin(const QString &path);

private:
    // The skin switch's steps on parts of the window; the issues that build
    // those parts fill them in (mainwindow_skin.cpp).
    void restyleTopBar();
    void restylePages();
    void restyleMarketPage();
    void restyleStatusBar();
    void refreshIndexBar();
    void refreshSkinLinks();

    // Built first: its constructor opens the settings and sets the UI scale.
    LoginWindow loginWindow;
    bool tdxChartDriveEnabled = false; // Setup/tdxChartDriveEnabledStartup
    QString installedVersionText;      // Setup/ver
};
