#pragma once

// HTML that came from outside (a web page, a note from a pool someone else
// made), put in a shape the text layout handles in bounded time.
//
// Qt's HTML reader walks up the open elements for every element it reads,
// so its time grows with size times nesting (10,000 nested elements take
// seconds); and its layout sizes a table's cells before it places them, so
// each level of nested tables about doubles the time (20 levels hold the
// window for many seconds, under 1 KB of HTML). No real page or note comes
// near either limit below.

#include <QString>

// Elements open inside one another, at most.
constexpr int kOutsideHtmlDepth = 100;
// Tables inside one another, at most.
constexpr int kOutsideTableDepth = 6;

// The HTML rewritten so that what Qt reads nests no deeper than the limits
// above: every element the page opens is closed explicitly, where Qt's
// reader would close it or at the latest at its parent's end, and elements
// past the depth limit are left out (their text stays). A table is kept only
// when it sits in a cell (or in no table), the tables in it nest within the
// limit and the page's tables stay within a fixed layout work (what a table
// holds counts twice more at each level); the tables not kept, the outer
// ones of a nest, become plain blocks, each row a line and its cells side by
// side. A page within the limits (a note this program wrote) reads back as
// it was. Comments, declarations and scripts are left out; markup is never
// added that the page did not have, but for the table and row Qt would add
// itself around a stray cell.
QString boundedOutsideHtml(const QString &html);
