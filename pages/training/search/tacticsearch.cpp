/*
 * Finds stored cases in the pool tables and prepares their notes for display. collectTacticPools
 * flattens the tree into a list of pools; searchTacticPools reads each of their tables, lets
 * tacticMatchKind grade every row in memory and keeps the matches with their grade until
 * rankTacticHits has ordered them across all pools. Only then are the grades dropped and the bare
 * records returned. The text routines are separate: normalizePlanText makes a note one line, and
 * wrapTextToLines breaks such a line by width alone, so it expects line breaks to be gone already.
 */
#include "tacticsearch.h"

#include "customtreewidgetitem.h"
#include "favstore.h"
#include "inerttextdocument.h"
#include "outsidehtml.h"

#include <QFontMetrics>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTreeWidget>
#include <QVariant>

#include <algorithm>

namespace {

// Appends a pool before its children, so out follows the tree's order. path is passed by value:
// each child extends its own copy, and siblings do not see each other's names.
void walkPools(QTreeWidgetItem *item, QStringList path, QVector<TacticPoolRef> &out)
{
    const CustomTreeWidgetItem *node = treeNode(item);
    if (!node || node->isStock)
        return;
    QString name = node->name.trimmed();
    if (name.isEmpty())
        name = item->text(0).trimmed();
    // Top-level names never appear in a path.
    if (item->parent() && !name.isEmpty())
        path << name;
    // For a top-level A holding B, which holds C, the paths are "A", "B" and "B / C".
    out.append({node->id, poolTableName(node->id), path.isEmpty() ? name : path.join(QStringLiteral(" / ")), name});
    for (int i = 0; i < item->childCount(); ++i)
        walkPools(item->child(i), path, out);
}

// Whether the table exists; false with *error set when that cannot be read.
bool tableExists(QSqlDatabase db, const QString &table, QString *error)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name=?"));
    query.addBindValue(table);
    if (!query.exec()) {
        *error = query.lastError().text();
        return false;
    }
    if (query.next())
        return true;
    // next() returns false both for no row and for a failed read; only lastError tells them apart.
    // The caller in turn tells a missing table from a failure by whether *error is still empty, so
    // it must pass in an empty string.
    if (query.lastError().isValid())
        *error = query.lastError().text();
    return false;
}

} // namespace

TacticSearchTerms TacticSearchTerms::from(const QString &keyword, const QString &code, const QString &name)
{
    TacticSearchTerms terms;
    terms.keyword = keyword.trimmed();
    // A given code wins over the keyword. The six-character test counts characters, not digits: "
    // 123456 " is trimmed and becomes the exact code, and so would a six-letter word.
    if (!code.isEmpty())
        terms.exactCode = code;
    else if (terms.keyword.size() == 6)
        terms.exactCode = terms.keyword;
    terms.stockName = name.trimmed();
    return terms;
}

QVector<TacticPoolRef> collectTacticPools(const QTreeWidget *tree)
{
    QVector<TacticPoolRef> pools;
    if (!tree)
        return pools;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        walkPools(tree->topLevelItem(i), QStringList(), pools);
    return pools;
}

// The end day is trimmed before the test, so one made of blanks counts as missing and the start
// day is used.
QString tacticCaseDay(const QString &startDay, const QString &endDay)
{
    const QString end = endDay.trimmed();
    return end.isEmpty() ? startDay.trimmed() : end;
}

// The tests run from the best kind to the worst and the first that holds is returned, so their
// order is the ranking. With keyword "123456" a row of that code is an ExactCodeMatch, because the
// terms took the keyword as exact code; keyword "2345" gives CodeHasKeyword for the same row.
int tacticMatchKind(const TacticSearchTerms &terms, const QString &rowCode, const QString &rowName)
{
    if (!terms.exactCode.isEmpty() && terms.exactCode == rowCode)
        return ExactCodeMatch;
    if (!terms.stockName.isEmpty() && !rowName.isEmpty()
        && terms.stockName.compare(rowName, Qt::CaseInsensitive) == 0)
        return StockNameMatch;
    // An empty keyword would be contained in every row.
    if (terms.keyword.isEmpty())
        return NoMatch;
    if (!rowName.isEmpty() && rowName.compare(terms.keyword, Qt::CaseInsensitive) == 0)
        return NameIsKeyword;
    if (!rowCode.isEmpty() && rowCode.compare(terms.keyword, Qt::CaseInsensitive) == 0)
        return CodeIsKeyword;
    if (!rowName.isEmpty() && rowName.contains(terms.keyword, Qt::CaseInsensitive))
        return NameHasKeyword;
    if (!rowCode.isEmpty() && rowCode.contains(terms.keyword, Qt::CaseInsensitive))
        return CodeHasKeyword;
    return NoMatch;
}

// NoMatch is -1 and would sort to the front, so such hits must be left out beforehand, as
// searchTacticPools does. Dates are compared as text, which is chronological only when they are
// written year first with padded numbers; an empty date comes last within its kind. Hits equal in
// all four keys keep the order of their pools.
void rankTacticHits(QVector<TacticSearchHit> &hits)
{
    std::stable_sort(hits.begin(), hits.end(), [](const TacticSearchHit &a, const TacticSearchHit &b) {
        if (a.kind != b.kind)
            return a.kind < b.kind;
        if (a.record.date != b.record.date)
            return a.record.date > b.record.date;
        if (a.record.code != b.record.code)
            return a.record.code < b.record.code;
        return a.record.rowId > b.record.rowId;
    });
}

QVector<TacticRecord> searchTacticPools(QSqlDatabase db, const QVector<TacticPoolRef> &pools,
                                        const TacticSearchTerms &terms, QString *error)
{
    QString failure;
    // A pool that could not be read is no pool without the case: the
    // search says it failed instead of showing what the others had.
    const auto failed = [&](const QString &why) {
        // The text is never left empty, because a caller can tell a failed search from one without
        // results only by *error.
        if (error)
            *error = why.trimmed().isEmpty() ? QStringLiteral("unknown error") : why.trimmed();
        return QVector<TacticRecord>();
    };
    if (error)
        error->clear();
    QVector<TacticSearchHit> hits;
    for (const TacticPoolRef &pool : pools) {
        // A table name cannot be bound as a value and is joined into the statement below, so this
        // check has to stay ahead of it.
        if (!isPoolTableName(pool.table))
            continue;
        if (!tableExists(db, pool.table, &failure)) {
            if (!failure.isEmpty())
                return failed(failure);
            continue;
        }
        QSqlQuery query(db);
        // Each row is read once and in order, so the result need not be kept for going back. It
        // has to be set before exec.
        query.setForwardOnly(true);
        // The value() calls below go by position, 0 for id to 6 for plan; a change to the column
        // list has to be carried over there.
        if (!query.exec(QStringLiteral("SELECT id, code, name, startday, endday, trades, plan FROM ") + pool.table
                        + QStringLiteral(" ORDER BY endday DESC, id DESC")))
            return failed(query.lastError().text());
        while (query.next()) {
            const QString code = query.value(1).toString().trimmed();
            const QString name = query.value(2).toString().trimmed();
            if (code.isEmpty() && name.isEmpty())
                continue;
            // Graded with the row's own name, before the code stands in for a missing one;
            // otherwise a nameless row whose code contains the keyword would rank as
            // NameHasKeyword (4) instead of CodeHasKeyword (5).
            const int kind = tacticMatchKind(terms, code, name);
            if (kind == NoMatch)
                continue;
            TacticSearchHit hit;
            hit.kind = kind;
            TacticRecord &r = hit.record;
            r.table = pool.table;
            r.poolPath = pool.poolPath;
            r.poolName = pool.poolName;
            r.code = code;
            r.name = name.isEmpty() ? code : name;
            r.date = tacticCaseDay(query.value(3).toString(), query.value(4).toString());
            r.trades = query.value(5).toString();
            r.plan = query.value(6).toString();
            r.rowId = query.value(0).toInt();
            r.poolId = pool.poolId;
            // Trades made only of blanks count as none, though the text itself is kept as stored.
            r.hasTrades = !r.trades.trimmed().isEmpty();
            r.isStarBoard = code.startsWith(QLatin1String("688"));
            r.isChiNextBoard = code.startsWith(QLatin1String("300"));
            hits.append(hit);
        }
        // Rows stop coming on an error as they do at the end.
        if (query.lastError().isValid())
            return failed(query.lastError().text());
    }
    // Each query sorts only its own table, so the order across pools is made here.
    rankTacticHits(hits);
    QVector<TacticRecord> records;
    records.reserve(hits.size());
    for (const TacticSearchHit &hit : qAsConst(hits))
        records.append(hit.record);
    return records;
}

// With characters and ellipsis 10 pixels wide, width 45 and two lines, "ABCDEFGHIJ" breaks at E,
// since five characters need 50; the rest is elided to 45 and the result is "ABCD\nEFG…".
QString wrapTextToLines(const QString &text, const QFontMetrics &metrics, int width, int maxLines)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return QString();
    // One line is the whole text elided; wrapping first would cut it
    // without the ellipsis.
    if (width < 9 || maxLines <= 1)
        return metrics.elidedText(t, Qt::ElideRight, std::max(width, 8));
    QStringList lines;
    QString line;
    for (int i = 0; i < t.size(); ++i) {
        const QChar c = t.at(i);
        // The whole line is measured with the new character rather than adding up single widths. A
        // character wider than width is still accepted on an empty line, so every line holds
        // something.
        if (!line.isEmpty() && metrics.horizontalAdvance(line + c) > width) {
            lines << line;
            // Only the last allowed line is left: it takes all the remaining text, elided, and the
            // loop ends.
            if (lines.size() >= maxLines - 1) {
                lines << metrics.elidedText(t.mid(i), Qt::ElideRight, width);
                return lines.join(QLatin1Char('\n'));
            }
            // Reached only with three or more lines allowed. A blank at the break is dropped, so
            // the next line does not begin with it.
            line = c.isSpace() ? QString() : QString(c);
            continue;
        }
        line += c;
    }
    if (!line.isEmpty())
        lines << line;
    return lines.join(QLatin1Char('\n'));
}

QString normalizePlanText(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return QString();
    // A note may come from someone else's pool: read it for its text only.
    InertTextDocument document;
    document.setHtml(boundedOutsideHtml(t));
    QString plain = document.toPlainText();
    static const QRegularExpression breaks(QStringLiteral("[\\r\\n]+"));
    static const QRegularExpression blanks(QStringLiteral("\\s{2,}"));
    // Both steps are needed: the second pattern wants at least two blanks and would leave a lone
    // line break in place. "a \n\n b" first becomes "a", three blanks and "b", then "a b".
    plain.replace(breaks, QStringLiteral(" "));
    plain.replace(blanks, QStringLiteral(" "));
    return plain.trimmed();
}
