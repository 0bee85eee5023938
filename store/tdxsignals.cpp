#include "tdxsignals.h"

#include "globals.h"
#include "stocksqlmng.h"
#include "stocktable.h"
#include "savefile.h"
#include "stockcode.h"
#include "tdxtext.h"

#include <QDebug>
#include <QFile>
#include <QReadLocker>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextCodec>
#include <QVariant>

namespace {

bool readSignalLines(QStringList &lines)
{
    QFile file(tdxSignalsFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    lines = splitTextLines(gbkCodec()->toUnicode(file.readAll()));
    return true;
}

QString marketOf(const QString &code)
{
    return code.startsWith(QLatin1Char('6')) ? QStringLiteral("1") : QStringLiteral("0");
}

// 通达信 keeps signals of indexes too: "1|000001|…" is 上证指数's, never
// 平安银行's. The row names another instrument than the stock of its digits
// when its market field or a prefix beside the digits names another
// exchange than theirs. Our own rows ("0" for every code not beginning with
// 6) always name their stock.
bool namesOtherInstrument(const QStringList &row, int digitsAt)
{
    const QString field = row.at(1);
    if (StockCode::namesOtherExchange(field, digitsAt))
        return true;
    const QString code = field.mid(digitsAt, 6);
    const QString market = row.at(0).trimmed();
    if (market == marketOf(code))
        return false;
    const QString named = market == QLatin1String("1")   ? QStringLiteral("SH")
                          : market == QLatin1String("0") ? QStringLiteral("SZ")
                                                         : QString();
    const QString own = StockCode::exchangeOf(code);
    return !named.isEmpty() && !own.isEmpty() && named != own;
}

void mergeText(QList<QStringList> &rows, const QString &code, const QString &kind,
               const QString &text)
{
    for (QStringList &row : rows) {
        if (row.size() < 4 || row.at(2) != kind)
            continue;
        const int at = row.at(1).indexOf(code);
        if (at >= 0 && !namesOtherInstrument(row, at)) {
            row[3] = text;
            return;
        }
    }
    rows.prepend({marketOf(code), code, kind, text, QStringLiteral("0.00")});
}

} // namespace

QString tdxSignalsFilePath()
{
    return tdxDirPath.value() + QStringLiteral("T0002/signals/extern_user.txt");
}

bool exportTdxSignals()
{
    QStringList lines;
    if (!readSignalLines(lines))
        return false;
    QList<QStringList> rows;
    for (const QString &line : lines) {
        if (!line.isEmpty())
            rows << line.split(QLatin1Char('|'));
    }
    {
        QReadLocker lock(&stockTableLock);
        for (const Stock *s : stockList) {
            if (!s->atLimitUp)
                continue;
            if (!s->nvt2arrs.isEmpty())
                mergeText(rows, s->code, QStringLiteral("1"), s->nvt2arrs);
            if (!s->nvt3arrs.isEmpty())
                mergeText(rows, s->code, QStringLiteral("2"), s->nvt3arrs);
        }
    }
    return writeTdxSignalsFile(rows);
}

bool writeTdxSignalsFile(const QList<QStringList> &rows)
{
    QString text;
    for (const QStringList &row : rows) {
        QStringList fields;
        fields.reserve(row.size());
        for (const QString &field : row)
            fields << tdxSafeText(field);
        text += fields.join(QLatin1Char('|'));
        // CR LF, as 通达信 writes the file, on every system.
        text += QLatin1String("\r\n");
    }
    QString error;
    if (!writeFileWhole(tdxSignalsFilePath(), gbkCodec()->fromUnicode(text), &error)) {
        qDebug() << "Cannot write" << tdxSignalsFilePath() << error;
        return false;
    }
    return true;
}

bool importTdxSignals(StockSqlMng &mng)
{
    QStringList lines;
    if (!readSignalLines(lines))
        return false;
    const int total = lines.size();
    QSqlDatabase db = StockSqlMng::database();
    if (!db.transaction()) {
        qDebug() << "Transaction failed:" << db.lastError().text();
        return false;
    }
    QSqlQuery update2(db), update3(db);
    update2.prepare(QStringLiteral("update stockinfo set nvt2arrs = ? where code = ?"));
    update3.prepare(QStringLiteral("update stockinfo set nvt3arrs = ? where code = ?"));
    int count = 0;
    bool failed = false;
    for (const QString &line : lines) {
        if (line.isEmpty())
            continue;
        const QStringList fields = line.split(QLatin1Char('|'));
        if (fields.size() < 4)
            continue;
        // An index's text is not the stock's of its digits.
        if (StockCode::isSixDigits(fields.at(1)) && namesOtherInstrument(fields, 0))
            continue;
        QSqlQuery *query = nullptr;
        if (fields.at(2) == QLatin1String("1"))
            query = &update2;
        else if (fields.at(2) == QLatin1String("2"))
            query = &update3;
        else
            continue;
        query->bindValue(0, fields.at(3));
        query->bindValue(1, fields.at(1));
        if (!query->exec()) {
            qDebug() << "Error: Fail to update stockinfo table." << query->lastError().text();
            failed = true;
            break;
        }
        ++count;
        emit mng.curprocess(count * 100 / total,
                            fields.at(1) + QStringLiteral("：") + fields.at(3));
    }
    // What went in before a failure stays, as with single statements.
    if (!db.commit()) {
        qDebug() << "Transaction failed:" << db.lastError().text();
        db.rollback();
        return false;
    }
    if (failed)
        return false;
    emit mng.showtips(QStringLiteral("更新完成，共添加了：%1个概念属性").arg(count));
    mng.loadStocks();
    emit mng.updatehots();
    return true;
}
