/*
 * Supplies titles and cells for a six-column stock table whose look depends on a kind number.
 * Kinds 3 and 4 are peer lists, by industry and by concept, with mostly neutral text; other kinds
 * colour the name and the sealed amount directly. Each cell is worked out from the stock, the
 * column and the role, and the row whose code equals conceptLinkCode gets larger fonts and black
 * text on a marked background.
 */
#include "conindumodel.h"

#include "globals.h"

ConInduModel::ConInduModel(QObject *parent)
    : StockRowModel(6, false, parent)
{
}

void ConInduModel::setKind(int kind)
{
    m_kind = kind;
    emit headerDataChanged(Qt::Horizontal, 4, 4);
    // The kind also decides fonts and colours in other columns, so every cell is announced; an
    // empty table has no last row to index.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

QString ConInduModel::sealedAmountText(const Stock &s)
{
    if (!s.atLimitUp)
        return QString();
    // amountbuy1 counts in 万: 12345 gives "1.2亿", while exactly 10000 still reads "10000万".
    if (s.amountbuy1 > 10000)
        return QString::number(double(s.amountbuy1) / 10000.0, 'f', 1) + QStringLiteral("亿");
    return QString::number(qRound(s.amountbuy1)) + QStringLiteral("万");
}

QVariant ConInduModel::headerText(int section) const
{
    switch (section) {
    case 0: return QString();
    case 1: return QStringLiteral("名称");
    case 2: return QStringLiteral("涨幅");
    case 3: return QStringLiteral("封单");
    case 4:
        if (m_kind == 3)
            return QStringLiteral("行业");
        if (m_kind == 4)
            return QStringLiteral("概念");
        return QVariant();
    case 5: return QStringLiteral("开盘");
    default: return QVariant();
    }
}

QVariant ConInduModel::stockCell(const CellStock &s, int column, int role) const
{
    const bool highlighted = s->code == conceptLinkCode;
    const bool peerList = m_kind == 3 || m_kind == 4;
    // In 亿, the unit of the thresholds below: 60000 becomes 6, which is bold in a peer list but
    // too small for the highlight colour elsewhere.
    const double sealedYi = double(s->amountbuy1) / 10000.0;

    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case 0: return boardMark(s->code);
        case 1: return nameWithBoards(*s);
        case 2: return percentText(double(s->inc));
        case 3: return sealedAmountText(*s);
        // Every kind but 3 shows the concepts, even where headerText has no title for the column.
        case 4: return m_kind == 3 ? s->industry : s->nvt2arrs;
        case 5: return percentText(double(s->openinc));
        }
        break;
    case Qt::FontRole:
        switch (column) {
        case 0:
        case 1: return font(highlighted ? Big : Medium, true);
        case 2: return font(Big, true);
        case 3: return font(highlighted ? Medium : Small, peerList && sealedYi > 5);
        case 4: return font(highlighted ? Medium : Small);
        case 5: return font(highlighted ? Medium : Small, true);
        }
        break;
    case Qt::ForegroundRole:
        // The highlight is light in every skin: black reads on it.
        if (highlighted)
            return QColor(QStringLiteral("#000000"));
        switch (column) {
        case 0: return s->market == 2 ? skinColorTable.highlightColor : skinColorTable.codeColor;
        case 1: return peerList ? skinColorTable.neutralTextColor : nameColor(s->whitetype);
        case 2: return changeColor(*s, double(s->inc));
        case 3:
            if (peerList)
                return skinColorTable.neutralTextColor;
            return sealedYi > 10 ? skinColorTable.secondHighlightColor : skinColorTable.codeColor;
        case 4: return peerList ? skinColorTable.neutralTextColor : skinColorTable.codeColor;
        case 5: return openingColor(*s, double(s->openinc));
        }
        break;
    case Qt::BackgroundRole:
        if (highlighted)
            return skinColorTable.markColor;
        break;
    case Qt::ToolTipRole:
        if (column == 1)
            return s->code;
        break;
    // Peer lists draw the name in neutral text, so its whitetype colour is handed out through this
    // role instead.
    case NameColorRole:
        if (column == 1 && peerList)
            return nameColor(s->whitetype);
        break;
    case OpenedAtLimitRole:
        if (column == 1 && peerList)
            return s->openedAtLimit;
        break;
    }
    return QVariant();
}
