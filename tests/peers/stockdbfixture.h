#pragma once

// A small stock database shaped like the shipped <appdir>/data/nvtinfo.sq,
// for tests of the stock table and the stores that share the file.
//
// Tables: stockinfo with every column the shipped file carries (the created
// ones, pinying, and the extra quote and pattern columns), and the empty
// shipped tables position, histrades, limitups, XDXR_DATA and SHARE_EVENT.
//
// The default stockinfo rows (defaultRows()):
//   id code   name      board  what it is for
//    1 600000 浦发银行   main   price 10.00 on 9.09, inc 9.95 (at the limit), opened
//                              at 10.0; 银行 / 金融; whitetype 2; bigkline
//                              bits 1, 5 and 10
//    2 000001 平安银行   main   price 2.35, inc 1.50; 银行 / 金融; whitetype 1
//    3 300750 宁德时代   "30"   price 10.00 on 8.33, inc 19.95 (at the limit); 电池 / 锂电池
//    4 688001 科创金融   "68"   price 10.00, inc 5.00; 银行 / 金融 (STAR market)
//    5 600005 ST钢铁     main   ST: never loaded; 银行 / 金融
//    6 000006 *ST海润    main   *ST: never loaded
//    7 600007 -          main   renamed away: never loaded
//    8 600008 停牌银行   main   suspended (stop 1), price 10.05; 银行 / 金融
//    9 002009 跌停股份   main   price 3.45 on 3.83, inc -9.95 (at the limit-down); 电池
//   11 300011 创业电池   "30"   price 20.00, inc 3.00; 电池 / 锂电池 (id 10 is a gap)
// Concept texts: nvt2arrs holds the concept named above ("银行 / 金融" is
// industry / nvt2arrs); row 1 also has nvt1arrs "金融改革" and nvt3arrs "央企".
// Indices are not stockinfo rows: the program builds its seven index
// records itself (codes in indexCodes()).

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QVector>

class StockDbFixture
{
public:
    struct Row
    {
        int id = 0;
        QString code;
        QString name;
        QString pinying;
        float price = 0;
        float preclose = 0;
        float inc = 0;
        float openinc = 0;
        QString industry;
        QString nvt1arrs;
        QString nvt2arrs;
        QString nvt3arrs;
        QString description;
        int stop = 0;
        int whitetype = 0;
        int bigkline = 0;
        int circulation_value = 0;
        // Any other stockinfo column by name.
        QVariantMap extra;
    };

    // Writes <programDir>/data/nvtinfo.sq afresh (the folder is made when
    // missing) with the default rows, or with an empty stockinfo, and
    // returns its path; an empty text when it fails. Close the program's
    // connections to an earlier file first (StockSqlMng::closeDatabase).
    static QString create(const QString &programDir, bool withRows = true);
    // Appends rows to stockinfo of the file at path.
    static bool addRows(const QString &path, const QVector<Row> &rows);
    // Runs one statement on the file at path.
    static bool exec(const QString &path, const QString &sql);
    // The rows a query with bound values gives, each its columns joined by
    // blanks; "<failed>" when the query fails.
    static QStringList select(const QString &path, const QString &sql, const QVariantList &values = {});

    static QVector<Row> defaultRows();
    // count rows of a market, ids from firstId on, codes 600000 + id, named
    // "股票<id>", each with a description long enough that the table spans
    // many pages.
    static QVector<Row> marketRows(int firstId, int count);
    // Damages the file at path as a failing disk would: a leaf page in the
    // middle of table's rows is overwritten with garbage, so that a full
    // read of the table stops part-way with SQLite's "database disk image
    // is malformed" while the rows before it (and a lookup by a key on
    // another page) still read. The file's change counter moves on, so an
    // open connection reads the pages again. False when the table has no
    // such page (too few rows) or the file cannot be changed.
    static bool damageTablePage(const QString &path, const QString &table);
    // The seven index codes, "SH999999" first.
    static QStringList indexCodes();
};
