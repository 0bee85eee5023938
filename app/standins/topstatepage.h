#pragma once

// Stand-in for the market-sentiment dialog, until the market pages are
// built: the members and signals the main window wires when the market
// page has made one. GUI thread only.

#include <QDialog>
#include <QString>

class TopStatePage : public QDialog
{
    Q_OBJECT
public:
    explicit TopStatePage(QWidget *parent = nullptr) : QDialog(parent) {}

    void rebuildUpDownList() { ++rebuildCount; }
    int rebuildCount = 0;
    int updateCount = 0;

public slots:
    void updatepopwin() { ++updateCount; }

signals:
    void unchecked();
    void getconcept_industry(const QString &code);
    void telltdx(const QString &code);
};
