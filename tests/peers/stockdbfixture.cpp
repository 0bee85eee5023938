/*
 * Builds a SQLite file for tests and lets them fill, query and damage it. The SQL work goes
 * through withDatabase, which opens a connection for one call and removes it again, so calls share
 * nothing but the file. create() makes the tables and hands defaultRows() to addRows();
 * marketRows() makes bulk rows for the same method. damageTablePage() needs such bulk: it asks SQL
 * for the table's root page, then edits the file's bytes once that connection is gone.
 */
#include "stockdbfixture.h"

#include <QAtomicInt>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// create() runs these in order on an empty file. The column names of stockinfo must match the keys
// addRows() inserts, or every insert fails.
const char *const kSchema[] = {
    "create table stockinfo(id integer primary key,code varchar(20), name varchar(20),"
    "pinying varchar(20),limitupdate varchar(30), enter_time int,circulation_value int,"
    "price real,preclose real,inc real,inc5 real,inc20 real,inc60 real,incyear real,"
    "boards varchar(30),nvt1arrs text,nvt2arrs text,nvt3arrs text,industry text,"
    "description text,space real,hithigh int,profit int,"
    "lastinc real,openinc real,high real,prehigh real,low real,prelow real,ma5 real,ma14 real,"
    "whitepos real,yellowpos real,m15yellowpos real,m60yellowpos real,high40days real,"
    "amountbuy1 real,amplitude real,alertprice real,klinetype int,m5maxvol int,whitetype int,"
    "num int,digit int,openvol int,stopwave int,threewave int,bigkline int,stop int,"
    "onwhite10 int,digits text,fightmode text)",
    "create table position(orderid integer primary key,stockid int,buyprice real,stopprice real,"
    "num int,tactics text,buytime int,content text,state int,sellmode int,inc real)",
    "create table histrades(id integer primary key,orderid int,stockid int,code varchar(20),"
    "name varchar(20),buyprice real,sellprice real,num int,inc real,profit real,tactics text,"
    "buytime int,selltime int,content text,sellmode int)",
    "create table limitups (id integer primary key,code varchar(20), name varchar(20),"
    "limitupdate varchar(30), enter_time int,circulation_value int,price real,inc real,"
    "boards varchar(30),resons text,description text,content text,amount real default 0,"
    "amountbuy1 real default 0)",
    "create table XDXR_DATA (ID integer primary key,SYMBOL text,DATE text,TYPE integer,"
    "BONUS_RATIO double,CASH_DIV double,RATION_RATIO double,RATION_PRICE double,UPDATED_AT integer)",
    "create table SHARE_EVENT (ID integer primary key,SYMBOL text,DATE text,PRE_SHARES double,"
    "POST_SHARES double,EVENT text,UPDATED_AT integer)",
};

// Runs f on a private connection to path; the connection is gone afterwards.
template <typename F>
bool withDatabase(const QString &path, F f)
{
    // Each call gets its own connection name, because addDatabase() with a name in use would
    // replace that other connection.
    static QAtomicInt serial;
    const QString name = QStringLiteral("stockdbfixture_%1").arg(serial.fetchAndAddRelaxed(1));
    bool ok = false;
    {
        // The handle lives in this inner block so that it is destroyed before removeDatabase(),
        // which otherwise warns that the connection is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (db.open()) {
            // The callback's result becomes the return value; when the file cannot be opened the
            // callback does not run and the result is false.
            ok = f(db);
            db.close();
        } else {
            qWarning() << "fixture: cannot open" << path << db.lastError().text();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

// Sets preclose equal to price, so a row meant to sit at a limit must overwrite preclose
// afterwards. inc is taken as given and not worked out from the two prices.
StockDbFixture::Row row(int id, const char *code, const char *name, float price, float inc,
                        const char *industry, const char *concept)
{
    StockDbFixture::Row r;
    r.id = id;
    r.code = QString::fromLatin1(code);
    r.name = QString::fromUtf8(name);
    r.price = price;
    r.preclose = price;
    r.inc = inc;
    r.industry = QString::fromUtf8(industry);
    r.nvt2arrs = QString::fromUtf8(concept);
    return r;
}

} // namespace

QVector<StockDbFixture::Row> StockDbFixture::defaultRows()
{
    QVector<Row> rows;
    Row pufa = row(1, "600000", "浦发银行", 10.00f, 9.95f, "银行", "金融");
    pufa.pinying = QStringLiteral("PFYH");
    // 9.09 × 1.1 = 9.999, which rounds to 10.00.
    pufa.preclose = 9.09f; // 10.00 is its limit-up price
    pufa.openinc = 10.0f;
    pufa.nvt1arrs = QStringLiteral("金融改革");
    pufa.nvt3arrs = QStringLiteral("央企");
    pufa.description = QStringLiteral("上海的银行");
    pufa.whitetype = 2;
    // Bits 1, 5 and 10 give 2 + 32 + 1024 = 1058.
    pufa.bigkline = (1 << 1) | (1 << 5) | (1 << 10);
    pufa.circulation_value = 2900000;
    rows << pufa;
    Row pingan = row(2, "000001", "平安银行", 2.35f, 1.5f, "银行", "金融");
    pingan.whitetype = 1;
    rows << pingan;
    Row ningde = row(3, "300750", "宁德时代", 10.00f, 19.95f, "电池", "锂电池");
    // A 20% limit here: 8.33 × 1.2 = 9.996, rounded to 10.00.
    ningde.preclose = 8.33f; // 10.00 is its limit-up price
    rows << ningde;
    rows << row(4, "688001", "科创金融", 10.00f, 5.0f, "银行", "金融");
    rows << row(5, "600005", "ST钢铁", 5.00f, 1.0f, "银行", "金融");
    rows << row(6, "000006", "*ST海润", 1.00f, -1.0f, "电池", "锂电池");
    rows << row(7, "600007", "-", 8.00f, 0.0f, "银行", "金融");
    Row halted = row(8, "600008", "停牌银行", 10.05f, 0.0f, "银行", "金融");
    halted.stop = 1;
    rows << halted;
    Row falling = row(9, "002009", "跌停股份", 3.45f, -9.95f, "电池", "");
    // 3.83 × 0.9 = 3.447, rounded to 3.45.
    falling.preclose = 3.83f; // 3.45 is its limit-down price
    rows << falling;
    rows << row(11, "300011", "创业电池", 20.00f, 3.0f, "电池", "锂电池");
    return rows;
}

// Id 123 gives code 600123 and price 5.0 + 23 / 10 = 7.3; prices repeat every 50 ids. In a file
// that already holds the default rows, start above id 11, since id is the primary key and a
// repeated one makes addRows() fail.
QVector<StockDbFixture::Row> StockDbFixture::marketRows(int firstId, int count)
{
    QVector<Row> rows;
    for (int id = firstId; id < firstId + count; ++id) {
        Row r = row(id, "", "", 5.0f + float(id % 50) / 10.f, 1.0f, "行业", "概念");
        r.code = QString::number(600000 + id);
        r.name = QStringLiteral("股票%1").arg(id);
        r.description = QString(40, QChar(0x8BF4)); // 说 × 40
        rows << r;
    }
    return rows;
}

namespace {

// Reads an unsigned number of up to 4 bytes, highest byte first, as SQLite stores them: 0x10 0x00
// gives 4096. The caller makes sure that the range lies inside b.
quint32 bigEndian(const QByteArray &b, int at, int bytes)
{
    quint32 v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | quint8(b.at(at + i));
    return v;
}

} // namespace

bool StockDbFixture::damageTablePage(const QString &path, const QString &table)
{
    int root = 0;
    // The result is not needed: a failed open, a failed query or an unknown table all leave root
    // at 0, which is refused below.
    withDatabase(path, [&](QSqlDatabase &db) {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("select rootpage from sqlite_master where type = 'table' and name = ?"));
        q.addBindValue(table);
        if (q.exec() && q.next())
            root = q.value(0).toInt();
        return true;
    });
    QFile file(path);
    if (root <= 0 || !file.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = file.readAll();
    // A SQLite file starts with a 100-byte header; the page size and change counter read below lie
    // in it.
    if (bytes.size() < 100)
        return false;
    // Two bytes cannot hold 65536, so the format stores that page size as 1.
    int pageSize = int(bigEndian(bytes, 16, 2));
    if (pageSize == 1)
        pageSize = 65536;
    // Down the b-tree through the middle child of each interior page.
    int page = root;
    int depth = 0;
    while (true) {
        // Pages count from 1, so with 4096-byte pages page 3 starts at 8192. On page 1 the b-tree
        // header follows the file header, hence the extra 100.
        const int at = (page - 1) * pageSize + (page == 1 ? 100 : 0);
        if (at + 12 > bytes.size())
            return false;
        const quint8 type = quint8(bytes.at(at));
        if (type == 0x0d)
            break; // a leaf
        // 0x05 is an interior page of a table b-tree; any other type here is not part of a rowid
        // table's tree.
        if (type != 0x05)
            return false;
        // At least two cells means the child chosen below has a sibling before it, so rows ahead
        // of the damage stay readable.
        const int cells = int(bigEndian(bytes, at + 3, 2));
        if (cells < 2)
            return false;
        // Cell pointers, two bytes each, follow the 12-byte interior header. With 5 cells, index 2
        // is taken, at offset 16 from the header.
        const int cell = int(bigEndian(bytes, at + 12 + 2 * (cells / 2), 2));
        // A cell offset counts from the start of the page, not from its b-tree header, so the 100
        // bytes of page 1 are not added. The cell's first 4 bytes are the child's page number.
        page = int(bigEndian(bytes, (page - 1) * pageSize + cell, 4));
        ++depth;
    }
    if (depth == 0)
        return false; // the root is the only page: nothing would read first
    // The first byte becomes 0xA5, which is no valid b-tree page type, so SQLite reports
    // corruption when it reaches this page.
    for (int i = 0; i < pageSize; ++i)
        bytes[(page - 1) * pageSize + i] = char(0xA5 ^ (i & 0x3F));
    // An open connection compares this counter with the one it saw last and drops its cached pages
    // when they differ.
    const quint32 counter = bigEndian(bytes, 24, 4) + 1;
    for (int i = 0; i < 4; ++i)
        bytes[24 + i] = char(counter >> (24 - 8 * i));
    // The whole file is written back from the copy in memory, at the same length, so anything
    // another connection wrote since readAll() would be lost.
    return file.seek(0) && file.write(bytes) == bytes.size() && file.flush();
}

QStringList StockDbFixture::indexCodes()
{
    return {QStringLiteral("SH999999"), QStringLiteral("SZ399001"), QStringLiteral("SZ399006"),
            QStringLiteral("SH000688"), QStringLiteral("SH399300"), QStringLiteral("SH399905"),
            QStringLiteral("SH000852")};
}

QString StockDbFixture::create(const QString &programDir, bool withRows)
{
    const QString dataDir = QDir(programDir).filePath(QStringLiteral("data"));
    if (!QDir().mkpath(dataDir))
        return QString();
    const QString path = QDir(dataDir).filePath(QStringLiteral("nvtinfo.sq"));
    // A missing file is fine. If an old file with its tables cannot be removed, the first "create
    // table" fails and create() returns an empty text.
    QFile::remove(path);
    const bool made = withDatabase(path, [](QSqlDatabase &db) {
        QSqlQuery q(db);
        for (const char *sql : kSchema) {
            if (!q.exec(QLatin1String(sql))) {
                qWarning() << "fixture:" << q.lastError().text();
                return false;
            }
        }
        return true;
    });
    if (!made || (withRows && !addRows(path, defaultRows())))
        return QString();
    return path;
}

// All rows go in as one transaction: either the whole list is stored or, after one failed insert,
// none of it.
bool StockDbFixture::addRows(const QString &path, const QVector<Row> &rows)
{
    return withDatabase(path, [&rows](QSqlDatabase &db) {
        QSqlQuery q(db);
        db.transaction();
        for (const Row &r : rows) {
            // Starting from extra means the fixed fields win: a "price" put in extra is replaced
            // by r.price.
            QVariantMap columns = r.extra;
            columns.insert(QStringLiteral("id"), r.id);
            columns.insert(QStringLiteral("code"), r.code);
            columns.insert(QStringLiteral("name"), r.name);
            columns.insert(QStringLiteral("pinying"), r.pinying);
            columns.insert(QStringLiteral("price"), r.price);
            columns.insert(QStringLiteral("preclose"), r.preclose);
            columns.insert(QStringLiteral("inc"), r.inc);
            columns.insert(QStringLiteral("openinc"), r.openinc);
            columns.insert(QStringLiteral("industry"), r.industry);
            columns.insert(QStringLiteral("nvt1arrs"), r.nvt1arrs);
            columns.insert(QStringLiteral("nvt2arrs"), r.nvt2arrs);
            columns.insert(QStringLiteral("nvt3arrs"), r.nvt3arrs);
            columns.insert(QStringLiteral("description"), r.description);
            columns.insert(QStringLiteral("stop"), r.stop);
            columns.insert(QStringLiteral("whitetype"), r.whitetype);
            columns.insert(QStringLiteral("bigkline"), r.bigkline);
            columns.insert(QStringLiteral("circulation_value"), r.circulation_value);
            // keys() comes in sorted order, and both the column list and the bound values follow
            // it, so each mark meets its own column. The names go into the statement as text, so a
            // key of extra must be a real stockinfo column.
            const QStringList names = columns.keys();
            QStringList marks;
            for (int i = 0; i < names.size(); ++i)
                marks << QStringLiteral("?");
            // Prepared anew for each row because extra may give rows different columns.
            q.prepare(QStringLiteral("insert into stockinfo (%1) values (%2)")
                          .arg(names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))));
            for (const QString &n : names)
                q.addBindValue(columns.value(n));
            if (!q.exec()) {
                qWarning() << "fixture: row" << r.code << q.lastError().text();
                db.rollback();
                return false;
            }
        }
        return db.commit();
    });
}

bool StockDbFixture::exec(const QString &path, const QString &sql)
{
    return withDatabase(path, [&sql](QSqlDatabase &db) {
        QSqlQuery q(db);
        if (!q.exec(sql)) {
            qWarning() << "fixture:" << q.lastError().text();
            return false;
        }
        return true;
    });
}

// Values are bound by position to the marks in sql. An empty list means that no row matched or
// that the file could not be opened; only a failed query gives "<failed>".
QStringList StockDbFixture::select(const QString &path, const QString &sql, const QVariantList &values)
{
    QStringList rows;
    withDatabase(path, [&](QSqlDatabase &db) {
        QSqlQuery q(db);
        q.prepare(sql);
        for (const QVariant &v : values)
            q.addBindValue(v);
        if (!q.exec()) {
            qWarning() << "fixture:" << q.lastError().text();
            rows << QStringLiteral("<failed>");
            return false;
        }
        while (q.next()) {
            QStringList columns;
            // A NULL column becomes an empty text but keeps its place, so 1, NULL, 2 is joined
            // with two blanks between 1 and 2.
            for (int i = 0; i < q.record().count(); ++i)
                columns << q.value(i).toString();
            rows << columns.join(QLatin1Char(' '));
        }
        return true;
    });
    return rows;
}
