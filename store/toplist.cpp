/*
 * Filters limit-up rows by their streak and draws them in four columns. keepsRow picks the rows,
 * and limitupCell answers the display, font and colour roles from the row's own data. The live
 * stock table is asked only whether the stock is still there and for the name's marks, under its
 * read lock.
 */
#include "toplist.h"

#include "globals.h"
#include "stocktable.h"

#include <QReadLocker>

Toplist::Toplist(QObject *parent)
    : LimitupRowModel(4, true, true, parent)
{
}

QVariant Toplist::headerText(int section) const
{
    switch (section) {
    case 0: return QString();
    case 1: return QStringLiteral("名称");
    case 2: return QStringLiteral("涨幅");
    case 3: return QStringLiteral("概念");
    default: return QVariant();
    }
}

bool Toplist::keepsRow(const LimitupRow &r) const
{
    return r.boardCount >= ladderMinBoards;
}

// Holds the read lock just for this check; limitupCell calls it before it takes the lock itself
// for the name column.
bool Toplist::showsChange(const LimitupRow &r) const
{
    QReadLocker lock(&stockTableLock);
    return !stockLeft(r);
}

QVariant Toplist::limitupCell(const LimitupRow &r, int column, int role) const
{
    // A stock that left the table has no live change to show.
    if (column == 2 && (role == Qt::DisplayRole || role == Qt::ForegroundRole) && !showsChange(r))
        return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case 0: return r.boards;
        case 1: return r.name;
        case 2: return percentText(double(r.inc));
        case 3: return r.reason2;
        }
        break;
    case Qt::FontRole:
        return font(Small, column == 1 && r.atLimitUp);
    case Qt::ForegroundRole:
        switch (column) {
        case 0: return skinColorTable.codeColor;
        case 2:
            if (r.inc > 0)
                return r.atLimitUp ? skinColorTable.secondHighlightColor : skinColorTable.riseColor;
            return signColor(double(r.inc));
        default: return skinColorTable.neutralTextColor;
        }
    case NameColorRole:
    case OpenedAtLimitRole:
        if (column == 1) {
            QReadLocker lock(&stockTableLock);
            // The stock pointer is used only inside the lock's scope, and the results are copied
            // out as values.
            if (const Stock *s = stockOfRow(r))
                return role == NameColorRole ? QVariant(nameColor(s->whitetype))
                                             : QVariant(s->openedAtLimit);
            if (role == OpenedAtLimitRole)
                return false;
            // Without a stock the streak picks the name's colour: 6 and up highlighted, 4 and 5 in
            // the rise colour, below 4 in the code colour.
            if (r.boardCount >= 6)
                return skinColorTable.highlightColor;
            return r.boardCount < 4 ? skinColorTable.codeColor : skinColorTable.riseColor;
        }
        break;
    }
    return QVariant();
}
