#pragma once

// The case search of the training room's 寻迹 tab: every pool of the
// tactic-pool tree is read from its table in fav.sqlite3, the stock rows
// that match a keyword, a code or a stock name are ranked, and the best come
// first. Also the text routines of the result rows.
//
// Table names are only ever "Folder<id>" made from a pool's integer id and
// checked (isPoolTableName) before they reach a statement; values are
// bound. GUI thread only (the "fav" connection lives there).

#include <QSqlDatabase>
#include <QString>
#include <QVector>

class QFontMetrics;
class QTreeWidget;

// One pool met by the tree walk.
struct TacticPoolRef
{
    int poolId = 0;
    QString table;    // "Folder<poolId>"
    QString poolPath; // parent names below the top level joined by " / "; a top-level pool: its name
    QString poolName;
};

// One case found.
struct TacticRecord
{
    QString table;
    QString poolPath;
    QString poolName;
    QString code;   // trimmed
    QString name;   // trimmed; the code when the row has no name
    QString date;   // endday, else startday, trimmed
    QString trades; // as stored
    QString plan;   // as stored
    int rowId = 0;
    int poolId = 0;
    bool hasTrades = false;
    bool isStarBoard = false;    // code begins "688"
    bool isChiNextBoard = false; // code begins "300"
};

// How well a row matches; the smaller, the better. NoMatch rows are no
// result.
enum TacticMatchKind {
    ExactCodeMatch = 0,  // the exact code equals the row's code
    StockNameMatch = 1,  // the given stock name equals the row's name, ignoring case
    NameIsKeyword = 2,   // the row's name equals the keyword, ignoring case
    CodeIsKeyword = 3,   // the row's code equals the keyword, ignoring case
    NameHasKeyword = 4,  // the row's name contains the keyword, ignoring case
    CodeHasKeyword = 5,  // the row's code contains the keyword, ignoring case
    NoMatch = -1
};

struct TacticSearchHit
{
    int kind = NoMatch;
    TacticRecord record;
};

// What a search looks for, from its entry's keyword, code and name: the
// keyword trimmed; the exact code is the given code, else a keyword of
// exactly six characters; the stock name trimmed.
struct TacticSearchTerms
{
    QString keyword;
    QString exactCode;
    QString stockName;
    static TacticSearchTerms from(const QString &keyword, const QString &code, const QString &name);
};

// The pools of the tree, depth first from each top-level item; stock leaves
// and anything that is not a tactic-pool node are skipped with their
// subtrees.
QVector<TacticPoolRef> collectTacticPools(const QTreeWidget *tree);

// A row's day as a case carries it: its end day, else its start day,
// trimmed.
QString tacticCaseDay(const QString &startDay, const QString &endDay);

// The kind of a row with these trimmed texts.
int tacticMatchKind(const TacticSearchTerms &terms, const QString &rowCode, const QString &rowName);

// Sorts by kind, then date descending, code ascending, row id descending.
void rankTacticHits(QVector<TacticSearchHit> &hits);

// The search over the pools' tables on db. A pool whose table is missing or
// whose name is refused gives nothing; a read that fails ends the search
// with nothing and its error in *error (left empty otherwise).
QVector<TacticRecord> searchTacticPools(QSqlDatabase db, const QVector<TacticPoolRef> &pools,
                                        const TacticSearchTerms &terms, QString *error = nullptr);

// At most maxLines lines of text, wrapped by character to width pixels, the
// last one elided at the right; lines joined by "\n".
QString wrapTextToLines(const QString &text, const QFontMetrics &metrics, int width, int maxLines);

// A note (plain or HTML) as one line of plain text with single blanks.
QString normalizePlanText(const QString &text);
