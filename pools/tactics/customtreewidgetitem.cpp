/*
 * Ties the end of a tree node to Favorites and builds the text, tool-tip and flags that nodes
 * show. stockLeafText and stockLeafName must change together, since one strips what the other puts
 * in front. Serials start at 1 and count up without a lock.
 */
#include "customtreewidgetitem.h"

#include "favorites.h"

quint64 CustomTreeWidgetItem::nextSerial()
{
    // GUI thread only, as every node.
    static quint64 last = 0;
    return ++last;
}

CustomTreeWidgetItem::~CustomTreeWidgetItem()
{
    Favorites::forgetNode(this);
}

QString stockLeafText(const QString &endDay, const QString &name)
{
    if (endDay.isEmpty())
        return QStringLiteral("对标：") + name;
    return endDay + QLatin1Char(' ') + name;
}

QString stockLeafName(const CustomTreeWidgetItem *leaf)
{
    if (!leaf)
        return QString();
    QString name = leaf->text(0);
    // With the date "2024-01-05", the text "2024-01-05 X" loses 10 + 1 characters and leaves "X";
    // a text without the day in front stays whole.
    if (!leaf->date.isEmpty() && name.startsWith(leaf->date + QLatin1Char(' ')))
        name.remove(0, leaf->date.size() + 1);
    if (name.startsWith(QStringLiteral("对标：")))
        name.remove(0, 3);
    return name;
}

QString singleDayToolTip()
{
    return QStringLiteral(" 单日收藏");
}

QString stockLeafToolTip(const QString &startDay, const QString &endDay, const QString &trades)
{
    if (startDay == endDay)
        return singleDayToolTip();
    if (trades.isEmpty())
        return QStringLiteral(" 战法区间尚未建立观察点");
    return QStringLiteral(" 战法区间已存在交易点或观察点");
}

Qt::ItemFlags poolItemFlags(bool userCheckable)
{
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled
                          | Qt::ItemIsDropEnabled;
    if (userCheckable)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}
