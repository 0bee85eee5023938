/*
 * Answers headers, row filter and cell looks for a stock table whose base class holds the rows.
 * Two settings steer it: the table id picks the row filter, the source picks the background rules,
 * and both together decide whether column 3 shows the model or the minute volume.
 */
#include "fightmodel.h"

#include "globals.h"
#include "marketstate.h"
#include "strengthlist.h"

FightModel::FightModel(QObject *parent)
    : StockRowModel(7, true, parent)
{
}

void FightModel::setSource(int source)
{
    m_source = source;
    settingsChanged();
}

void FightModel::setTableId(int tableId)
{
    m_tableId = tableId;
    settingsChanged();
}

// Headers and cells follow the settings at once; the visible rows at the
// next setRows.
void FightModel::settingsChanged()
{
    // Column 3 is the one header that depends on the settings.
    emit headerDataChanged(Qt::Horizontal, 3, 3);
    // With no rows the last index would be invalid, so nothing is emitted.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

QVariant FightModel::headerText(int section) const
{
    switch (section) {
    case 0: return QString();
    case 1: return QStringLiteral("名称");
    case 2: return QStringLiteral("涨幅");
    case 3: return isReserveTable() ? QStringLiteral("模型") : QStringLiteral("兵力");
    case 4: return QStringLiteral("开盘");
    case 5: return QStringLiteral("行业");
    case 6: return QStringLiteral("概念");
    default: return QVariant();
    }
}

bool FightModel::keepsRow(const Stock &s) const
{
    // Returns for table 4 in either case, so starMarketEnabled has no say while the market filter
    // is on.
    if (fightMarketFilterOn && m_tableId == 4)
        return boardFilterKeeps(s.market) && (!fightStopFallFilterOn || s.bigklineBit10);
    return starMarketEnabled == 1 || s.market < 2;
}

QVariant FightModel::stockCell(const CellStock &s, int column, int role) const
{
    // Column 3 changes its text, font and colour by this flag; the three must stay in step.
    const bool reserve = isReserveTable();
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case 0: return boardMark(s->code, strengthPinOf(*s));
        case 1: return nameWithBoards(*s);
        case 2: return percentText(double(s->inc));
        case 3: return reserve ? QVariant(s->fightmode) : QVariant(s->minuteVolume);
        case 4: return percentText(double(s->openinc));
        case 5: return s->industry;
        case 6: return s->nvt2arrs;
        }
        break;
    case Qt::FontRole:
        switch (column) {
        case 0: return font(Medium, true);
        case 1: return font(Small, true);
        case 2: return font(Big, true);
        case 3: return reserve ? font(Small) : font(Medium, true);
        case 4: return font(Small, true);
        case 5:
        case 6: return font(Small);
        }
        break;
    case Qt::ForegroundRole:
        switch (column) {
        case 0: return strengthPinOf(*s) ? skinColorTable.riseColor : skinColorTable.codeColor;
        case 2: return changeColor(*s, double(s->inc));
        case 3:
            if (reserve)
                return s->volumeSignalRaised ? QColor(80, 80, 80) : skinColorTable.neutralTextColor;
            // Highlighted only above the recorded maximum: with a maximum of 480, a running minute
            // of 500 is marked and one of 480 is not.
            return s->minuteVolume > s->maxMinuteVolume ? skinColorTable.highlightColor : skinColorTable.neutralTextColor;
        case 4: return openingColor(*s, double(s->openinc));
        case 1:
        case 5:
        case 6: return skinColorTable.neutralTextColor;
        }
        break;
    case Qt::ToolTipRole:
        switch (column) {
        case 1: return s->code;
        case 2:
            return QStringLiteral("开盘第1分钟预设成交量：%1 预警价:%2")
                .arg(QString::number(s->openvol), QString::number(double(s->alertprice), 'g', -1));
        case 3:
            return QStringLiteral("最大分时成交量：第%1分钟: 涨幅%2 成交%3手")
                .arg(QString::number(s->maxVolumeMinute), percentText(double(s->maxVolumeChange)),
                     QString::number(s->maxMinuteVolume));
        }
        break;
    case Qt::BackgroundRole:
        // Source 1 marks a single cell, an opening change above 5, with exactly 5 left plain.
        // Source 2 tests no column, so the whole row is coloured, and the volume signal is tested
        // first and wins over the other two. Other sources get no background.
        if (m_source == 1) {
            if (column == 4 && s->openinc > 5)
                return QColor(255, 220, 220);
        } else if (m_source == 2) {
            if (s->volumeSignalRaised)
                return QColor(255, 240, 0);
            if (s->breakDownSignalRaised || s->dragonSignalRaised)
                return skinColorTable.markColor;
        }
        break;
    // The last two roles are the model's own additions to Qt's and are answered for the name
    // column only.
    case NameColorRole:
        if (column == 1)
            return nameColor(s->whitetype);
        break;
    case OpenedAtLimitRole:
        if (column == 1)
            return s->openedAtLimit;
        break;
    }
    return QVariant();
}
