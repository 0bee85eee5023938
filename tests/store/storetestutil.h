#pragma once

#include "globals.h"
#include "stockdbfixture.h"
#include "stocksqlmng.h"

#include <QString>

// Rebuilds the fixture database in the program folder and opens stockDb on
// it; the path of the file, empty on failure.
inline QString openFreshStockDb(bool withRows = true)
{
    StockSqlMng::closeDatabase();
    const QString path = StockDbFixture::create(appDirPath, withRows);
    if (!path.isEmpty())
        StockSqlMng().openDatabase();
    return path;
}
