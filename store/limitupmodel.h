#pragma once

// The limit-up board of the limit-up page, in two uses switched by
// limitupBoardMode (read at each call): 0 the limit-up lists, columns code,
// name, change, streak, reason, time; 1 the weekly ranking, whose rows the
// page builds from stock records (amountbuy1 the five days ending on the
// quote's day, inc the stored five-day change, price today's change, resons
// the first concept, label the industry), columns code, name, the week's
// change (in its own colour), today's change, concept, industry.
//
// While onlyWhiteLine is on, only rows whose stock has onwhite10 are shown;
// the stock of a row is the one at its stockIndex when that stock has the
// row's code, else the loaded stock of that code. Read by setRows.

#include "limituprowmodel.h"

class LimitupModel : public LimitupRowModel
{
    Q_OBJECT
public:
    explicit LimitupModel(QObject *parent = nullptr);

    bool onlyWhiteLine() const { return m_onlyWhiteLine; }
    // Takes effect at the next setRows.
    void setOnlyWhiteLine(bool on) { m_onlyWhiteLine = on; }

protected:
    QVariant headerText(int section) const override;
    bool keepsRow(const LimitupRow &r) const override;
    QVariant limitupCell(const LimitupRow &r, int column, int role) const override;

private:
    bool m_onlyWhiteLine = false;
};
