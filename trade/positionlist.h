#pragma once

// Stand-in for the trading page's position and closed-trade tables, until
// they are built: keeps the copy the main window hands it after each
// change. GUI thread only.

#include "positionrecord.h"

#include <QObject>

#include <vector>

class PositionList : public QObject
{
    Q_OBJECT
public:
    explicit PositionList(QObject *parent = nullptr) : QObject(parent) {}

    void setPositions(const std::vector<PositionRecord> &records) { shown = records; }
    const std::vector<PositionRecord> &positions() const { return shown; }

private:
    std::vector<PositionRecord> shown;
};
