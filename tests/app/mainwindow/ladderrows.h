#pragma once

// Stocks and row names for the ladder's tests: a stock of a change and an
// id (named 股 and its code), and the names a model's rows show.

#include "stock.h"

#include <QAbstractItemModel>
#include <QStringList>

inline Stock ladderStock(const QString &code, float inc, int id)
{
    Stock s;
    s.id = id;
    s.code = code;
    s.name = QStringLiteral("股") + code;
    s.inc = inc;
    s.market = code.startsWith(QLatin1String("68")) ? 2 : 0;
    return s;
}

// Column 1 of each row.
inline QStringList rowNames(const QAbstractItemModel *m)
{
    QStringList out;
    for (int r = 0; r < m->rowCount(); ++r)
        out << m->index(r, 1).data().toString();
    return out;
}
