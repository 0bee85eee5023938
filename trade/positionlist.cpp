/*
 * Turns copies of position records into the cells of two tables, one for open positions and one
 * for closed trades. A request for a cell first passes recordAt, which rejects an index outside
 * the table, and then switches on role and column to pick the value. The column numbers in those
 * switches are places in the title lists below, so adding or moving a column means changing both.
 * Only the current price and change of open positions come from the shared stock table, under its
 * read lock.
 */
#include "positionlist.h"

#include "clock.h"
#include "globals.h"
#include "inerttextdocument.h"
#include "positionstock.h"
#include "stocktable.h"

#include <QDateTime>
#include <QReadLocker>

namespace {

const QString timeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

// 0 is a time the record does not have (a position not sold, a row
// written without one): no trade was made at the epoch's start.
QString timeText(qint64 secs)
{
    return secs > 0 ? Clock::fromSecs(secs).toString(timeFormat) : QString();
}

// The value is already in percent and is not scaled: 3.456 gives "3.46%".
QString percentText(double value)
{
    return QString::number(value, 'f', 2) + QLatin1Char('%');
}

// The sell mode's name; empty for a mode without one.
QString sellModeText(int mode)
{
    switch (mode) {
    case 0: return QStringLiteral("安全型");
    case 1: return QStringLiteral("1分钟稳健");
    case 2: return QStringLiteral("5分钟稳健");
    case 3: return QStringLiteral("下破卖出");
    default: return QString();
    }
}

// Judged by the first digit alone: code 300750 gets the mark, 600000 or an empty code gets empty
// text.
QString boardMark(const PositionRecord &r)
{
    return r.code.startsWith(QLatin1Char('3')) ? QStringLiteral("创") : QString();
}

// Goes by the unrounded value, so 0.004 is shown as "0.00%" yet takes the rise colour. Exact zero
// takes the caller's colour.
QColor signColor(double value, const QColor &zero)
{
    if (value > 0)
        return skinColorTable.riseColor;
    if (value < 0)
        return skinColorTable.fallColor;
    return zero;
}

const QStringList positionTitles = {
    QString(),
    QStringLiteral("订单号"),
    QStringLiteral("名称"),
    QStringLiteral("盈亏"),
    QStringLiteral("买入价"),
    QStringLiteral("数量"),
    QStringLiteral("战法"),
    QStringLiteral("状态"),
    QStringLiteral("买入时间"),
    QStringLiteral("卖出模型"),
    QStringLiteral("当前价"),
    QStringLiteral("下破价"),
    QStringLiteral("涨幅"),
};

// The sell price at 5 pushes the later columns on by one: 战法 is column 7 here but 6 in the open
// list.
const QStringList historyTitles = {
    QString(),
    QStringLiteral("订单号"),
    QStringLiteral("名称"),
    QStringLiteral("盈亏"),
    QStringLiteral("买入"),
    QStringLiteral("卖出"),
    QStringLiteral("数量"),
    QStringLiteral("战法"),
    QStringLiteral("买入时间"),
    QStringLiteral("卖出时间"),
    QStringLiteral("卖出模型"),
};

} // namespace

PositionRecordModel::PositionRecordModel(const QStringList &columnTitles, QObject *parent)
    : QAbstractTableModel(parent), titles(columnTitles)
{
}

void PositionRecordModel::setPositions(const std::vector<PositionRecord> &shown)
{
    // The copy must change between these two calls: views drop their indexes and selection at the
    // reset and then ask for the new row count.
    beginResetModel();
    records = shown;
    endResetModel();
}

int PositionRecordModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a cell, and cells of a table have no children.
    return parent.isValid() ? 0 : int(records.size());
}

int PositionRecordModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : titles.size();
}

QVariant PositionRecordModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= titles.size())
        return QVariant();
    return titles.at(section);
}

const PositionRecord *PositionRecordModel::recordAt(const QModelIndex &index) const
{
    if (!index.isValid() || index.row() < 0 || size_t(index.row()) >= records.size() || index.column() < 0
        || index.column() >= titles.size())
        return nullptr;
    // Points into records, so it holds only until the next setPositions; callers use it within one
    // call.
    return &records[size_t(index.row())];
}

PositionList::PositionList(QObject *parent)
    : PositionRecordModel(positionTitles, parent)
{
}

QVariant PositionList::data(const QModelIndex &index, int role) const
{
    const PositionRecord *r = recordAt(index);
    if (!r)
        return QVariant();
    const int column = index.column();
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    // The reason holds stock and industry names as the data gives them.
    if (role == Qt::ToolTipRole)
        return column == 6 ? QVariant(plainToolTip(r->content)) : QVariant();
    // Other roles leave here and never wait for the stock table's lock.
    if (role != Qt::DisplayRole && role != Qt::ForegroundRole)
        return QVariant();

    // The live columns read the stock each time; the quote threads write it.
    bool hasStock = false;
    float price = 0;
    float change = 0;
    if (column == 10 || column == 12) {
        // positionStock needs this lock held. The two values are copied out so that the stock
        // pointer is not used after the lock is released.
        QReadLocker lock(&stockTableLock);
        if (const Stock *s = positionStock(*r)) {
            hasStock = true;
            price = s->currentPrice;
            change = s->inc;
        }
    }

    if (role == Qt::ForegroundRole) {
        switch (column) {
        case 1:
        case 7:
            return r->state == 1 ? skinColorTable.riseColor : skinColorTable.codeColor;
        case 3:
            return signColor(r->inc, skinColorTable.neutralTextColor);
        case 10:
        case 12:
            // Price and change are both coloured by the day's change, so the two cells agree; an
            // unchanged stock differs in colour source from a missing one.
            return hasStock ? signColor(change, skinColorTable.codeColor) : skinColorTable.neutralTextColor;
        default:
            return skinColorTable.neutralTextColor;
        }
    }

    switch (column) {
    case 0: return boardMark(*r);
    case 1: return QString::number(r->orderid);
    case 2: return r->name;
    case 3: return percentText(r->inc);
    case 4: return QString::number(r->buyprice, 'f', 2);
    case 5: return QString::number(r->num);
    case 6: return r->tactics;
    case 7: return positionStateText(r->state);
    case 8: return timeText(r->buytime);
    case 9: {
        const QString mode = sellModeText(r->sellmode);
        return mode.isEmpty() ? QStringLiteral("其它") : mode;
    }
    // hasStock tells a missing stock, shown blank, from a price of 0, shown as "0.00".
    case 10: return hasStock ? QString::number(price, 'f', 2) : QString();
    case 11: return QString::number(r->stopprice, 'f', 2);
    case 12: return hasStock ? percentText(change) : QString();
    default: return QVariant();
    }
}

HistradeList::HistradeList(QObject *parent)
    : PositionRecordModel(historyTitles, parent)
{
}

// Reads nothing but the record, so it takes no lock.
QVariant HistradeList::data(const QModelIndex &index, int role) const
{
    const PositionRecord *r = recordAt(index);
    if (!r)
        return QVariant();
    const int column = index.column();
    switch (role) {
    case Qt::TextAlignmentRole:
        return int(Qt::AlignCenter);
    case Qt::ToolTipRole:
        return column == 7 ? QVariant(plainToolTip(r->content)) : QVariant();
    case Qt::ForegroundRole:
        if (column == 1)
            return r->state == 1 ? QColor(Qt::red) : QColor(72, 61, 139);
        if (column == 3)
            return signColor(r->inc, skinColorTable.neutralTextColor);
        return skinColorTable.neutralTextColor;
    case Qt::DisplayRole:
        break;
    default:
        return QVariant();
    }
    switch (column) {
    case 0: return boardMark(*r);
    case 1: return QString::number(r->orderid);
    case 2: return r->name;
    case 3: return percentText(r->inc);
    case 4: return QString::number(r->buyprice, 'f', 2);
    case 5: return QString::number(r->sellprice, 'f', 2);
    case 6: return QString::number(r->num);
    case 7: return r->tactics;
    case 8: return timeText(r->buytime);
    case 9: return timeText(r->selltime);
    // Unlike the open list, a mode without a name stays blank here instead of showing 其它.
    case 10: return sellModeText(r->sellmode);
    default: return QVariant();
    }
}
