#pragma once

// What a person would read as cut: a label, button, tab, header section,
// combo box item or placeholder whose text does not fit the room it is
// given on screen (in width, and for labels and buttons in height too),
// two neighbours of one row lying over each other, and widgets showing
// where they do not belong.

#include <QString>
#include <QStringList>

class QImage;
class QRect;
class QTableView;
class QWidget;

namespace TextFit {

// One line per cut text under root, naming the widget's place and both
// widths ("QLabel 区间: in LimitUpPage: needs 40, has 31"). Hidden widgets
// and those wholly outside their parents are skipped.
QStringList cutTexts(QWidget *root);

// Only the combo boxes, line edit placeholders and tab titles of cutTexts.
QStringList cutEntries(QWidget *root);

// One line per pair of shown widgets of one layout whose rectangles
// overlap.
QStringList overlaps(QWidget *root);

// One line per page of a stack that is shown though it is not the stack's
// current page: it lies, at whatever place it had, under the page in
// front.
QStringList hiddenPagesShown(QWidget *root);

// One line per group frame under root (a widget marked xGroupFrame) that
// its parents do not leave whole on screen: it slid under a neighbour or
// past the edge of its page.
QStringList cutFrames(QWidget *root);

// One line per shown widget under window that lies over area without
// being area itself, one of its children or one of its parents.
QStringList strayOver(QWidget *area, QWidget *window);

// One line per tool bar action under root that a person cannot reach on
// the bar: put behind the bar's overflow button, or lying past the end of
// the bar where nothing shows it.
QStringList hiddenTools(QWidget *root);

// One line per table under root whose columns do not all lie in its view:
// the table was given its columns to show them side by side.
QStringList columnsOutOfView(QWidget *root);

// One line per cell of the table's rows in view whose text does not fit
// its column in the font the model gives the cell (a chosen row may be
// bold or larger than the rest).
QStringList cutCells(QTableView *table);

// One line per chart information strip under root whose painted line runs
// past its right edge: the market value at its end is lost.
QStringList cutStrips(QWidget *root);

// Whether rect of image shows a mark: a pixel that stands out from the
// rect's most common colour (an arrow, a glyph), not one flat fill.
bool showsMark(const QImage &image, const QRect &rect);

} // namespace TextFit
