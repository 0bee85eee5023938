#pragma once

// Finds the stocks whose code or name occurs in a piece of text (what the
// user Ctrl-clicked in a web page). One stock is reported at once; several
// are offered in a StockToolTip near the click, and the one picked is
// reported. GUI thread; reads the stock table under its lock.
//
// The text comes from a page and may be the whole page: only its first
// MaxTextLength characters are searched (every stock is looked for in
// them, on the GUI thread), and the pop-up offers the first MaxChoices
// stocks found.

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>

#include "stocktooltip.h"

class StockRecognizer : public QObject
{
    Q_OBJECT
public:
    static constexpr int MaxTextLength = 4096;
    static constexpr int MaxChoices = 50;

    explicit StockRecognizer(QObject *parent = nullptr);

    // True when at least one stock was found.
    bool recognizeAndPick(const QString &text, const QPoint &globalPos);

    // The pop-up of the last multi-stock result (tests).
    StockToolTip *currentToolTip() const { return toolTip; }

signals:
    void stockCodeExtracted(QString code);

private:
    QPointer<StockToolTip> toolTip;
};
