#pragma once

// What a person would read as cut: a label, button, tab, header section,
// combo box item or placeholder whose text does not fit the room it is
// given on screen (in width, and for labels and buttons in height too),
// two neighbours of one row lying over each other, and widgets showing
// where they do not belong.

#include <QString>
#include <QStringList>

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

// One line per shown widget under window that lies over area without
// being area itself, one of its children or one of its parents.
QStringList strayOver(QWidget *area, QWidget *window);

} // namespace TextFit
