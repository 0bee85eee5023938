#pragma once

#include <QMainWindow>

// The program's main window. For now it shows one chart view fed by generated bars.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
};
