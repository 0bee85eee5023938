#pragma once

// The current row of a stock table is the user's pick only when the user
// makes it: a click or a key on a row. The charts, 通达信 and the order box
// (whose 核卖出 sells it) follow the pick, so nothing else may announce a
// row. Qt makes rows current at other times too: a view that gets the
// focus without a click (Tab, its window active again) makes its first row
// current when none is, and a model reset leaves no current row, so the
// next focus-in or Down starts from the top. These keep the user's stock
// current by its code across refills, sorts and filters, and say nothing
// while doing it: the selection model's signals are held, so no handler
// hears of it. GUI thread only.

#include <QString>

#include <functional>

class QAbstractItemView;

namespace UserPick {

// The code a view row shows; empty for a row that shows none.
using CodeAtRow = std::function<QString(int row)>;

// Makes row current (the whole row selected, the current column kept) with
// the selection model's signals held. A row outside the model leaves no
// current row, and a later focus-in makes none current either.
void setCurrentRowQuietly(QAbstractItemView *view, int row);

// Makes the row that shows code current, quietly as above. False, and no
// current row, when no row shows it or code is empty.
bool keepCurrent(QAbstractItemView *view, const QString &code, const CodeAtRow &codeAtRow);

// What a click on the row already current does. A kept row is current
// without having been sent, and the user may have picked another stock
// elsewhere since: clicking it then must pick it again.
enum class ClickOnCurrent {
    Ignored,   // the table handles it itself (its clicked signal)
    PicksAgain // when its stock is not the order box's (currentTrade), the
               // selection model's currentChanged and currentRowChanged are
               // emitted for it (current, current), as for a new row
};

// Watches a stock table for as long as it lives (call once its model is
// set):
//  - a focus-in never makes a row current;
//  - the code of the current row is remembered whenever it changes, and
//    after every reset or layout change of the model the row showing that
//    code is made current again, quietly; when none does, no row stays
//    current and the code is forgotten;
//  - a left click on the current row does what click says.
// Whatever still reaches the selection model's currentChanged is the
// user's doing or the page's own setCurrentIndex.
void watch(QAbstractItemView *view, CodeAtRow codeAtRow, ClickOnCurrent click = ClickOnCurrent::Ignored);

// The code the watch of view keeps current; empty when none (or unwatched).
QString keptCode(const QAbstractItemView *view);

} // namespace UserPick
