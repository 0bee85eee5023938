#pragma once

// Rows of labels and buttons that stay readable however narrow their page
// gets: a row refits on its resizes, layout changes and polish, and gives
// way by a rule the page states (hide the least needed first, or move a
// group to a second line), never by squeezing a text. A row that wraps
// decides its lines as it is laid out and tells its parent the height they
// take for a width, so a width change never lays it out squeezed first.
// GUI thread only.

#include <QList>

#include <functional>

class QBoxLayout;
class QComboBox;
class QHeaderView;
class QLineEdit;
class QPushButton;
class QWidget;

namespace RowFit {

// Runs fit on the widget's resizes, layout changes, polish, show and font
// or style changes, and once now. The watcher lives as long as the widget.
void refitOn(QWidget *widget, std::function<void()> fit);

// While the row (a widget with a box layout) is narrower than its layout
// needs, hides the given widgets of it, first of the list first; shows them
// again, last hidden first, as room comes back.
void giveWayInOrder(QWidget *row, const QList<QWidget *> &order);

// count horizontal lines, one under the other, set on host as its layout
// (a vertical box of them): the lines wrapGroups moves groups between.
QList<QBoxLayout *> lineStack(QWidget *host, int count);

// The groups follow the first line's own widgets while they fit the host's
// width, each group whole and in order; a group that does not fit starts
// the next line. lines are those lineStack made on host, one more than
// there are groups at most; a line left empty takes no room. A group back
// on the first line stands where it stood when this was called. The lines
// are chosen as the host is laid out, before they are, and the host's
// height for a width is that of the lines that width gives.
void wrapGroups(QWidget *host, const QList<QBoxLayout *> &lines, const QList<QList<QWidget *>> &groups);

// The host's widgets as a grid, row by row: at most maxColumns to a row,
// fewer when the host is too narrow for them side by side (one a row at
// the narrowest), each column as wide as its widest widget. The host's
// least width is its widest widget and its height follows its width.
// host has no layout yet; the widgets become its children.
void gridWrap(QWidget *host, const QList<QWidget *> &widgets, int maxColumns, int hSpacing, int vSpacing);

// The widget's width is fixed to what need() says for the font it has now,
// asked again whenever its font or style changes (style sheets set fonts at
// polish), so a width measured for another font never cuts its text.
void fixedWidthFromText(QWidget *widget, std::function<int()> need);

// A push button never narrower or lower than its text and padding need in
// the font it has now: its minimum and maximum sizes grow to that when they
// are below it (a cap set for another font or style stays otherwise).
void pushButtonHoldsText(QPushButton *button);

// The push or tool button's fixed height never less than a line of its
// font plus the style's border and padding: a height set below that grows
// to it, asked again whenever its size, font or style changes.
void heightHoldsText(QWidget *button);

// The combo box's fixed width is at least least and holds its longest item
// whole in the edit field its style leaves, and its height a line of its
// font inside the style's padding; asked again when its font or
// style changes (call refit after changing the items).
void comboBoxHoldsItems(QComboBox *box, int least);

// The line edit's fixed width is at least least and holds its placeholder
// text whole inside the style's border, padding and text margins.
void lineEditHoldsPlaceholder(QLineEdit *edit, int least);

// Each section of the header at least as wide as its title needs; asked
// again when the titles, the font or the style change.
void sectionsHoldTitles(QHeaderView *header);

} // namespace RowFit
