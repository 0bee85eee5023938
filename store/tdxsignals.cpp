#include "tdxsignals.h"

#include "globals.h"
#include "marketday.h"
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

// The lines of the file as bytes, without their "\n" or "\r\n". Each is
// decoded on its own: GBK trail bytes are never line ends.
bool readSignalLines(QList<QByteArray> &lines)
{
    QFile file(tdxSignalsFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    // The rows before a failed read are not the file.
    if (file.error() != QFileDevice::NoError) {
        qDebug() << "Cannot read" << file.fileName() << file.errorString();
        return false;
    }
    lines = bytes.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QByteArray &line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    return true;
}

// One record of the file: its fields, and the bytes it was read from while
// the export leaves it as it is (通达信's own rows may hold bytes that are
// not GBK, which a decode and encode would turn into "?").
struct SignalRow
{
    QStringList fields;
    QByteArray bytes;  // empty once edited, and for a new row
};

QByteArray encodedRow(const QStringList &row)
{
    QStringList fields;
    fields.reserve(row.size());
    for (const QString &field : row)
        fields << tdxSafeText(field);
    return gbkCodec()->fromUnicode(fields.join(QLatin1Char('|')));
}

bool writeSignalBytes(const QByteArray &bytes)
{
    QString error;
    if (!writeFileWhole(tdxSignalsFilePath(), bytes, &error)) {
        qDebug() << "Cannot write" << tdxSignalsFilePath() << error;
        return false;
    }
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

void mergeText(QList<SignalRow> &rows, const QString &code, const QString &kind,
               const QString &text)
{
    for (SignalRow &row : rows) {
        QStringList &fields = row.fields;
        if (fields.size() < 4 || fields.at(2) != kind)
            continue;
        const int at = fields.at(1).indexOf(code);
        if (at >= 0 && !namesOtherInstrument(fields, at)) {
            if (fields.at(3) != text) {
                fields[3] = text;
                row.bytes.clear();
            }
            return;
        }
    }
    rows.prepend({{marketOf(code), code, kind, text, QStringLiteral("0.00")}, QByteArray()});
}

} // namespace

QString tdxSignalsFilePath()
{
    return tdxDirPath.value() + QStringLiteral("T0002/signals/extern_user.txt");
}

bool exportTdxSignals()
{
    QList<QByteArray> lines;
    if (!readSignalLines(lines))
        return false;
    QList<SignalRow> rows;
    for (const QByteArray &line : lines) {
        if (!line.isEmpty())
            rows.append({gbkCodec()->toUnicode(line).split(QLatin1Char('|')), line});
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
    QByteArray bytes;
    for (const SignalRow &row : rows) {
        bytes += row.bytes.isEmpty() ? encodedRow(row.fields) : row.bytes;
        bytes += "\r\n";
    }
    return writeSignalBytes(bytes);
}

bool writeTdxSignalsFile(const QList<QStringList> &rows)
{
    QByteArray bytes;
    for (const QStringList &row : rows) {
        bytes += encodedRow(row);
        // CR LF, as 通达信 writes the file, on every system.
        bytes += "\r\n";
    }
    return writeSignalBytes(bytes);
}

bool importTdxSignals(StockSqlMng &mng)
{
    QStringList lines;
    {
        QList<QByteArray> bytes;
        if (!readSignalLines(bytes))
            return false;
        for (const QByteArray &line : bytes)
            lines << gbkCodec()->toUnicode(line);
    }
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
        // Stored by the table's code; an index's text is not the stock's of
        // its digits.
        const QString code = StockCode::tableCode(fields.at(1));
        if (code.isEmpty()) {
            qDebug().noquote() << "Signal line without a stock code skipped:" << line;
            continue;
        }
        if (namesOtherInstrument(fields, fields.at(1).indexOf(code)))
            continue;
        QSqlQuery *query = nullptr;
        if (fields.at(2) == QLatin1String("1"))
            query = &update2;
        else if (fields.at(2) == QLatin1String("2"))
            query = &update3;
        else
            continue;
        query->bindValue(0, fields.at(3));
        query->bindValue(1, code);
        if (!query->exec()) {
            qDebug() << "Error: Fail to update stockinfo table." << query->lastError().text();
            failed = true;
            break;
        }
        // A code the table does not hold added nothing: the summary counts
        // only what was added.
        if (query->numRowsAffected() <= 0)
            continue;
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
    // The texts are stored; the table takes them from there, all of it
    // (every change the program made is stored by now), or says it did not.
    // The day's figures and marks stay what the session gave them.
    if (!mng.loadStocks(reloadCarryNow()))
        return false;
    emit mng.showtips(QStringLiteral("更新完成，共添加了：%1个概念属性").arg(count));
    emit mng.updatehots();
    return true;
}
