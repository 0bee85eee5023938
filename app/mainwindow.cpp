#include "mainwindow.h"

#include "globals.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
{
    appDirPath = QCoreApplication::applicationDirPath();
    openSettings(QDir::currentPath());
    setWindowTitle(QStringLiteral("kelvane"));
    resize(1200, 760);
    auto *label = new QLabel(QStringLiteral("kelvane"), this);
    label->setAlignment(Qt::AlignCenter);
    setCentralWidget(label);
}
