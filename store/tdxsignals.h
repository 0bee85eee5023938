#pragma once

// The 通达信 signal list <tdxDirPath>T0002/signals/extern_user.txt: GBK text,
// one record a line, fields "|"-separated: market ("1" for codes beginning
// with 6, else "0"), six-digit code, kind ("1" the second concept text
// nvt2arrs, "2" the third nvt3arrs; other kinds belong to 通达信), the text,
// and a value ("0.00" from us).

#include <QList>
#include <QString>
#include <QStringList>

class StockSqlMng;

QString tdxSignalsFilePath();

// Merges the concept texts of every stock now at its limit-up into the file:
// an existing row of that code and kind gets the new text in place, a new
// row goes to the front. A row whose market field or code prefix names
// another exchange than the code's digits is an index's ("1|000001" is
// 上证指数) and never the stock's. Every row whose text stays is written
// back byte for byte (通达信's rows may hold bytes that are not GBK); blank
// lines go, and lines end with CR LF. A file that cannot be read is left
// alone (and not created); false then.
bool exportTdxSignals();

// Replaces the file with the rows, fields joined by "|", one row a line
// ended by CR LF on every system.
// Fields are made safe first (tdxSafeText), so no field can split.
bool writeTdxSignalsFile(const QList<QStringList> &rows);

// Copies the texts of kinds 1 and 2 into stockinfo by the stock of each
// line's code (StockCode::tableCode; a line without one, or an index's line
// as above, is skipped) on the calling thread's connection, emitting mng's
// curprocess per updated line (percent of all lines of the file), then
// reloads the stock table through mng.loadStocks and, when it loaded,
// emits showtips with the count and updatehots. A failing update stops the
// import: the rows updated before it stay, nothing more is emitted. An
// unreadable file does nothing. True when the whole file went in and the
// table was read again.
bool importTdxSignals(StockSqlMng &mng);
