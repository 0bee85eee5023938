#include "markettablemodel.h"

#include "globals.h"
#include "marketstate.h"
#include "stock.h"

#include <algorithm>
#include <cmath>

MarketTableModel::MarketTableModel(int columns, QObject *parent)
    : QAbstractTableModel(parent)
    , m_columns(columns)
{
    for (int size = Small; size <= Big; ++size) {
        m_pixelSizes[size] = scaledPixelSize(FontSize(size));
        for (int bold = 0; bold < 2; ++bold) {
            QFont &f = m_fonts[size][bold];
            f.setPixelSize(std::max(1, m_pixelSizes[size]));
            f.setBold(bold == 1);
        }
    }
}

int MarketTableModel::scaledPixelSize(FontSize size)
{
    static const int design[] = {12, 14, 16};
    return int(uiScaleFactor * design[size]);
}

int MarketTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : visibleRowCount();
}

int MarketTableModel::columnCount(const QModelIndex &) const
{
    return m_columns;
}

QVariant MarketTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0
        || section >= m_columns)
        return QVariant();
    return headerText(section);
}

QVariant MarketTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.model() != this || index.row() >= visibleRowCount()
        || index.column() >= m_columns)
        return QVariant();
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    return cellData(index.row(), index.column(), role);
}

QString MarketTableModel::boardMark(const QString &code, bool monitorMark)
{
    const QStringRef head = code.leftRef(2);
    QString mark = monitorMark ? QStringLiteral("↑") : QString();
    if (head == QLatin1String("30"))
        mark += QStringLiteral("创");
    else if (head == QLatin1String("68"))
        mark += QStringLiteral("科");
    return mark;
}

QString MarketTableModel::nameWithBoards(const Stock &s)
{
    if (!s.atLimitUp)
        return s.name;
    const int boards = s.currentPrice == s.price ? s.num : s.num + 1;
    return s.name + QLatin1Char(' ') + QString::number(boards);
}

QString MarketTableModel::percentText(double x)
{
    return QString::number(x, 'f', 2) + QLatin1Char('%');
}

bool MarketTableModel::atLimit(const QString &code, double x)
{
    return code.startsWith(QLatin1Char('3')) ? x > 19.9 : x > 9.9;
}

QVariant MarketTableModel::changeColor(const QString &code, double x)
{
    if (x > 0)
        return atLimit(code, x) ? skinColorTable.highlightColor : skinColorTable.riseColor;
    if (x < 0)
        return skinColorTable.fallColor;
    if (x == 0)
        return skinColorTable.neutralTextColor;
    return QVariant();
}

QVariant MarketTableModel::openingColor(const QString &code, double x)
{
    if (x > 0) {
        if (atLimit(code, x))
            return skinColorTable.highlightColor;
        return x > 3 ? skinColorTable.secondHighlightColor : skinColorTable.riseColor;
    }
    if (x < 0)
        return skinColorTable.fallColor;
    if (x == 0)
        return skinColorTable.codeColor;
    return QVariant();
}

QVariant MarketTableModel::signColor(double x)
{
    if (x > 0)
        return skinColorTable.riseColor;
    if (x < 0)
        return skinColorTable.fallColor;
    if (x == 0)
        return skinColorTable.neutralTextColor;
    return QVariant();
}

QColor MarketTableModel::nameColor(int whitetype)
{
    switch (whitetype) {
    case 5: return skinColorTable.secondHighlightColor;
    case 4: return skinColorTable.riseColor;
    case 3: return QColor(165, 150, 0);
    case 2: return skinColorTable.codeColor;
    default: return skinColorTable.fallColor;
    }
}

bool MarketTableModel::boardFilterKeeps(int market)
{
    switch (marketBoardFilter) {
    case 0: return market == 0;
    case 1: return market == 1;
    default: return true;
    }
}
