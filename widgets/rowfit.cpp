/*
 * Sizes widgets by what their font and style need, and fits rows to the width they get. The sizing
 * helpers hang a callback on a widget; it runs at set-up and again on events that can change the
 * outcome. Wrapping is done by two layouts instead, which work out the height for a width with the
 * same placement they later apply, so the parent's room and the result agree. A wrapping row is
 * built in order: lineStack makes the lines, the caller fills the first one, then wrapGroups names
 * the groups that may move down.
 */
#include "rowfit.h"

#include <QAbstractItemModel>
#include <QBoxLayout>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QStyleOptionToolButton>
#include <QToolButton>
#include <QEvent>
#include <QWidget>

#include <algorithm>

namespace RowFit {

namespace {

// Runs fit at once and again before the widget handles one of the events listed below. It is a
// child of the widget and goes with it. What fit changes can raise the same events, so fit must
// change nothing once the widget is right, or it would keep setting itself off.
class RefitOn : public QObject
{
public:
    RefitOn(QWidget *widget, std::function<void()> fit)
        : QObject(widget)
        , widget(widget)
        , fit(std::move(fit))
    {
        widget->installEventFilter(this);
        // The parameter fit was moved from in the initialiser list, so the call has to name the
        // member.
        this->fit();
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Resize:
        case QEvent::LayoutRequest:
        case QEvent::Polish:
        case QEvent::FontChange:
        case QEvent::StyleChange:
        case QEvent::Show:
            if (watched == widget)
                fit();
            break;
        default:
            break;
        }
        // The event is only observed; true here would keep the widget from its own resize or show.
        return false;
    }

private:
    QWidget *widget;
    std::function<void()> fit;
};

// What the style's border and padding take of a push or tool button's
// height.
// The edit field a combo box's style leaves inside a box of the given size.
QRect comboEditField(const QComboBox *box, const QSize &size)
{
    // The style works on a trial rectangle, not on the box's real geometry, so the answer is there
    // before the box is laid out. Editable and frame are passed on because a style may place the
    // field by them.
    QStyleOptionComboBox opt;
    opt.initFrom(box);
    opt.rect = QRect(QPoint(0, 0), size);
    opt.editable = box->isEditable();
    opt.frame = box->hasFrame();
    return box->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, box);
}

// Finds the frame by trial: the style is asked what it leaves of a box 60 high, and the rest is
// the frame. With contents 48 high the frame is 12. A tool button is asked the other way round,
// for its size around empty contents. Other kinds of widget count as frameless and give 0.
int verticalFrame(const QWidget *w)
{
    if (auto *push = qobject_cast<const QPushButton *>(w)) {
        QStyleOptionButton opt;
        opt.initFrom(push);
        opt.rect = QRect(0, 0, 400, 60);
        if (push->isFlat())
            opt.features |= QStyleOptionButton::Flat;
        return opt.rect.height() - push->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, push).height();
    }
    if (auto *tool = qobject_cast<const QToolButton *>(w)) {
        QStyleOptionToolButton opt;
        opt.initFrom(tool);
        opt.toolButtonStyle = tool->toolButtonStyle();
        int frame = tool->style()->sizeFromContents(QStyle::CT_ToolButton, &opt, QSize(0, 0), tool).height();
        // The style sheet style adds three pixels it does not paint in.
        if (tool->style()->inherits("QStyleSheetStyle"))
            frame -= 3;
        // Taking off the three pixels can go below zero for a button with hardly any frame.
        return std::max(0, frame);
    }
    if (auto *box = qobject_cast<const QComboBox *>(w))
        return 60 - comboEditField(box, QSize(400, 60)).height();
    return 0;
}

// A height set for a smaller font cuts the glyphs: the widget is given at
// least a line of its font inside its style's frame.
void atLeastALineHigh(QWidget *w)
{
    // A fixed height sets both limits, so both are raised: fixed at 20 with a line of 17 and a
    // frame of 8, the widget gets 25 for each. Limits already high enough stay, which also ends
    // the round of events this sets off.
    const int high = w->fontMetrics().height() + verticalFrame(w);
    if (w->minimumHeight() < high)
        w->setMinimumHeight(high);
    if (w->maximumHeight() < high)
        w->setMaximumHeight(high);
}

// The least width a layout gives the widget.
int leastWidth(const QWidget *w)
{
    const int hint = w->minimumSizeHint().width();
    // A minimum set by hand wins over the hint, even a smaller one: minimum 50 and hint 80 give
    // 50, minimum 0 and hint 80 give 80. An invalid hint of -1 counts as 0.
    return std::max(w->minimumWidth(), w->minimumWidth() > 0 ? 0 : hint);
}

// The lines of a wrapping row: before it lays its lines out it moves each
// group to the line the width gives it, and its height for a width is the
// height of the lines that width gives, so the parent makes room for a
// second line in the same pass that narrows the row.
class LineStack : public QVBoxLayout
{
public:
    explicit LineStack(QWidget *host)
        : QVBoxLayout(host)
    {
        // An explicit gap: the height for a width counts it as laid out.
        setSpacing(std::max(0, spacing()));
    }

    // Call it once the first line is filled: alignments and anchors are read from where the
    // widgets stand at that moment. lineList must not be empty.
    void setGroups(const QList<QBoxLayout *> &lineList, const QList<QList<QWidget *>> &groupList)
    {
        lines = lineList;
        groups.clear();
        QBoxLayout *first = lines.first();
        for (const QList<QWidget *> &widgets : groupList) {
            Group g;
            g.widgets = widgets;
            for (QWidget *w : widgets) {
                // Moving a widget drops its layout item and the alignment with it, so the
                // alignment is kept here for place. A widget that is not on the first line gets
                // none.
                const int at = first->indexOf(w);
                g.alignments << (at >= 0 ? first->itemAt(at)->alignment() : Qt::Alignment());
            }
            groups << g;
        }
        // Each group's place on the first line: before the first item after
        // it that belongs to no group (a stretch, a trailing button), or at
        // the end.
        for (Group &g : groups) {
            // This is a second pass because inGroup must already know every group; otherwise a
            // widget of a later group could be taken for an anchor.
            const int last = g.widgets.isEmpty() ? -1 : first->indexOf(g.widgets.last());
            if (last < 0)
                continue;
            for (int i = last + 1; i < first->count(); ++i) {
                QLayoutItem *item = first->itemAt(i);
                if (!item->widget() || !inGroup(item->widget())) {
                    g.anchor = item;
                    break;
                }
            }
        }
        invalidate();
    }

    bool hasHeightForWidth() const override { return !groups.isEmpty() || QVBoxLayout::hasHeightForWidth(); }

    int heightForWidth(int width) const override
    {
        if (groups.isEmpty())
            return QVBoxLayout::heightForWidth(width);
        const QMargins m = contentsMargins();
        const QList<int> wanted = linesFor(width - m.left() - m.right());
        int height = m.top() + m.bottom();
        int shown = 0;
        for (int k = 0; k < lines.size(); ++k) {
            const int h = lineHeight(k, wanted);
            if (h < 0)
                continue;
            height += h;
            ++shown;
        }
        return height + std::max(0, shown - 1) * spacing();
    }

    // The inherited version would measure the lines as they are filled now, not as this width
    // would fill them.
    int minimumHeightForWidth(int width) const override { return heightForWidth(width); }

    QSize minimumSize() const override
    {
        // Only the width is replaced below; the height stays that of the lines as they are filled
        // now.
        QSize least = QVBoxLayout::minimumSize();
        if (groups.isEmpty())
            return least;
        // Each group on a line of its own at the narrowest.
        const QMargins m = contentsMargins();
        int widest = firstLineOwnWidth();
        const int gap = std::max(0, lines.first()->spacing());
        for (int g = 0; g < groups.size(); ++g) {
            // Group g is measured with the margins of line g + 1, and groups beyond the last line
            // with those of the last. groupWidth ends in a gap that a line does not need: widgets
            // of 60 and 40 with gap 6 give 112, so 106 counts.
            const QBoxLayout *line = lines.value(std::min(g + 1, lines.size() - 1));
            const QMargins lm = line->contentsMargins();
            widest = std::max(widest, groupWidth(groups.at(g), gap) - gap + lm.left() + lm.right());
        }
        least.setWidth(widest + m.left() + m.right());
        return least;
    }

    // The least width that holds every group on the first line, whatever
    // lines they stand on now: a parent that gives the row its hint keeps
    // it on one line.
    QSize sizeHint() const override
    {
        if (groups.isEmpty())
            return QVBoxLayout::sizeHint();
        const QMargins m = contentsMargins();
        const int gap = std::max(0, lines.first()->spacing());
        int oneLine = firstLineOwnWidth();
        for (const Group &g : groups)
            oneLine += groupWidth(g, gap);
        // The same sums as in linesFor, so at this width no group is sent to a second line and the
        // height is that of one line.
        const int width = std::max(minimumSize().width(), oneLine + m.left() + m.right());
        return QSize(width, heightForWidth(width));
    }

    void setGeometry(const QRect &rect) override
    {
        if (!groups.isEmpty()) {
            const QMargins m = contentsMargins();
            // The groups move before the base class lays out, so the lines get their rectangles
            // with the right widgets already in them.
            place(linesFor(rect.width() - m.left() - m.right()));
        }
        QVBoxLayout::setGeometry(rect);
    }

private:
    // The two lists run in parallel, one alignment for each widget. A null anchor means the end of
    // the line. The anchor is an item owned by the first line and is only looked up there by its
    // address.
    struct Group
    {
        QList<QWidget *> widgets;
        QList<Qt::Alignment> alignments;
        QLayoutItem *anchor = nullptr;
    };

    bool inGroup(const QWidget *w) const
    {
        for (const Group &g : groups) {
            if (g.widgets.contains(const_cast<QWidget *>(w)))
                return true;
        }
        return false;
    }

    int lineOf(QWidget *w) const
    {
        for (int i = 0; i < lines.size(); ++i) {
            if (lines.at(i)->indexOf(w) >= 0)
                return i;
        }
        return -1;
    }

    // Looked up afresh each time: taking a widget out of a layout deletes its item and adding it
    // makes a new one, so an item pointer does not outlive place.
    QLayoutItem *itemOf(QWidget *w) const
    {
        const int k = lineOf(w);
        return k < 0 ? nullptr : lines.at(k)->itemAt(lines.at(k)->indexOf(w));
    }

    // Each shown widget counts with one gap after it, so the widths of groups can simply be added
    // up. isHidden asks about the widget itself; isVisible would be false for all of them before
    // the window shows.
    static int groupWidth(const Group &g, int spacing)
    {
        int sum = 0;
        for (QWidget *w : g.widgets) {
            if (!w->isHidden())
                sum += leastWidth(w) + spacing;
        }
        return sum;
    }

    // What the first line needs without the groups that stand on it now.
    int firstLineOwnWidth() const
    {
        // Subtracting the groups that stand here lets linesFor start from the widgets that stay.
        // With a fixed widget of 80, groups of 112 and 90 (gaps included) and a line minimum of
        // 282, 80 is left.
        const int gap = std::max(0, lines.first()->spacing());
        int used = lines.first()->minimumSize().width();
        for (const Group &g : groups) {
            if (!g.widgets.isEmpty() && lineOf(g.widgets.first()) == 0)
                used -= groupWidth(g, gap);
        }
        return used;
    }

    QList<int> linesFor(int width) const
    {
        const int gap = std::max(0, lines.first()->spacing());
        int used = firstLineOwnWidth();
        QList<int> wanted;
        int line = 0;
        for (const Group &g : groups) {
            const int need = groupWidth(g, gap);
            // The last line takes whatever is left, fitting or not. A line with nothing on it yet
            // keeps the group, since moving down would gain no room.
            if (used + need > width && line + 1 < lines.size() && used > 0) {
                ++line;
                used = 0;
            }
            used += need;
            wanted << line;
        }
        return wanted;
    }

    // The height line k takes with the groups where wanted puts them; -1
    // when nothing on it shows.
    int lineHeight(int k, const QList<int> &wanted) const
    {
        const QBoxLayout *line = lines.at(k);
        int high = -1;
        for (int i = 0; i < line->count(); ++i) {
            QLayoutItem *item = line->itemAt(i);
            // Group widgets are skipped because they stand where the last layout put them; the
            // loop below counts them on the line they are wanted on. Hidden widgets and stretches
            // are empty items, so a line of nothing else yields -1.
            if (item->isEmpty() || (item->widget() && inGroup(item->widget())))
                continue;
            high = std::max(high, item->sizeHint().height());
        }
        for (int g = 0; g < groups.size(); ++g) {
            if (wanted.at(g) != k)
                continue;
            for (QWidget *w : groups.at(g).widgets) {
                QLayoutItem *item = itemOf(w);
                if (item && !item->isEmpty())
                    high = std::max(high, item->sizeHint().height());
            }
        }
        if (high < 0)
            return -1;
        const QMargins m = line->contentsMargins();
        return high + m.top() + m.bottom();
    }

    void place(const QList<int> &wanted)
    {
        // A group moves as a whole, so its first widget tells the line for all. Leaving early
        // matters: invalidate asks for another layout pass, which comes back here, and without
        // this check the row would not come to rest.
        bool same = true;
        for (int g = 0; g < groups.size() && same; ++g)
            same = groups.at(g).widgets.isEmpty() || lineOf(groups.at(g).widgets.first()) == wanted.at(g);
        if (same)
            return;
        // Every group is taken out, even one that stays on its line, and then added in order.
        // Otherwise a group returning to the first line would land behind a later one already
        // standing before the same anchor.
        for (const Group &g : qAsConst(groups)) {
            for (QWidget *w : g.widgets) {
                const int at = lineOf(w);
                if (at >= 0)
                    lines.at(at)->removeWidget(w);
            }
        }
        for (int g = 0; g < groups.size(); ++g) {
            const Group &group = groups.at(g);
            QBoxLayout *line = lines.at(wanted.at(g));
            for (int i = 0; i < group.widgets.size(); ++i) {
                // The anchor is searched for again for each widget because every insert pushes it
                // one place on: with the anchor at 1, the first widget goes in at 1 and the second
                // at 2, which keeps their order.
                const int anchorAt = wanted.at(g) == 0 && group.anchor ? line->indexOf(group.anchor) : -1;
                if (anchorAt >= 0)
                    line->insertWidget(anchorAt, group.widgets.at(i), 0, group.alignments.at(i));
                else
                    line->addWidget(group.widgets.at(i), 0, group.alignments.at(i));
            }
        }
        // The lines' hints changed: this box lays them out afresh.
        invalidate();
    }

    QList<QBoxLayout *> lines;
    // Empty until setGroups; until then the size overrides fall back to a plain QVBoxLayout.
    QList<Group> groups;
};

// Widgets in rows of at most maxColumns, as many side by side as the
// width holds; columns as wide as their widest widget, rows as high as
// their highest.
class GridWrap : public QLayout
{
public:
    GridWrap(QWidget *host, int maxColumns, int hSpacing, int vSpacing)
        : QLayout(host)
        , maxColumns(maxColumns)
        , hGap(hSpacing)
        , vGap(vSpacing)
    {
        // arrange works on the bare rectangle and knows no margins, so they have to stay at zero.
        setContentsMargins(0, 0, 0, 0);
    }
    ~GridWrap() override
    {
        // QLayout leaves its items to the subclass. Only the items are deleted; the widgets belong
        // to the host.
        while (QLayoutItem *item = takeAt(0))
            delete item;
    }

    void addItem(QLayoutItem *item) override { items << item; }
    int count() const override { return items.size(); }
    QLayoutItem *itemAt(int index) const override { return items.value(index); }
    QLayoutItem *takeAt(int index) override
    {
        return index >= 0 && index < items.size() ? items.takeAt(index) : nullptr;
    }
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    QSize sizeHint() const override
    {
        // The preferred width is that of the fullest arrangement, maxColumns side by side or fewer
        // when fewer items show.
        const int columns = std::min(maxColumns, int(shownItems().size()));
        int width = 0;
        const QList<int> widths = columnWidths(std::max(1, columns));
        for (int w : widths)
            width += w;
        width += std::max(0, int(widths.size()) - 1) * hGap;
        return QSize(width, heightForWidth(width));
    }
    QSize minimumSize() const override
    {
        // The narrowest arrangement is a single column as wide as its widest item, and the height
        // is taken for that width.
        int widest = 0;
        for (QLayoutItem *item : shownItems())
            widest = std::max(widest, item->sizeHint().width());
        return QSize(widest, heightForWidth(widest));
    }
    void setGeometry(const QRect &rect) override
    {
        QLayout::setGeometry(rect);
        arrange(rect, true);
    }

private:
    // A hidden widget leaves no hole: the ones after it move up one cell.
    QList<QLayoutItem *> shownItems() const
    {
        QList<QLayoutItem *> out;
        for (QLayoutItem *item : items) {
            if (!item->isEmpty())
                out << item;
        }
        return out;
    }

    QList<int> columnWidths(int columns) const
    {
        QList<int> widths;
        const QList<QLayoutItem *> shown = shownItems();
        for (int i = 0; i < shown.size(); ++i) {
            // Items fill row by row, so item i stands in column i % columns. Widths 50, 80 and 60
            // in two columns give 60 and 80.
            const int c = i % columns;
            if (c >= widths.size())
                widths << 0;
            widths[c] = std::max(widths[c], shown.at(i)->sizeHint().width());
        }
        return widths;
    }

    // The most columns, up to maxColumns, whose widths fit width.
    int columnsFor(int width) const
    {
        // Counts down, so the first fit has the most columns. Widths 50, 80 and 60 with gap 10
        // need 210 in three columns and 150 in two, so a width of 160 gives two. A single column
        // is the answer even where it is too wide.
        for (int columns = std::min(maxColumns, int(shownItems().size())); columns > 1; --columns) {
            const QList<int> widths = columnWidths(columns);
            int need = std::max(0, int(widths.size()) - 1) * hGap;
            for (int w : widths)
                need += w;
            if (need <= width)
                return columns;
        }
        return 1;
    }

    // Lays the items out in rect when apply is set; the height they take.
    int arrange(const QRect &rect, bool apply) const
    {
        // Both the height queries and setGeometry come through here, so the height promised is the
        // height used. Three items 24 high in two columns with vGap 6 take y from 0 to 30 to 60,
        // and dropping the gap after the last row gives 54.
        const QList<QLayoutItem *> shown = shownItems();
        if (shown.isEmpty())
            return 0;
        const int columns = columnsFor(rect.width());
        const QList<int> widths = columnWidths(columns);
        int y = rect.y();
        for (int first = 0; first < shown.size(); first += columns) {
            int high = 0;
            for (int i = first; i < std::min(int(shown.size()), first + columns); ++i)
                high = std::max(high, shown.at(i)->sizeHint().height());
            int x = rect.x();
            for (int i = first; i < std::min(int(shown.size()), first + columns); ++i) {
                const int c = i - first;
                if (apply)
                    shown.at(i)->setGeometry(QRect(x, y, widths.at(c), high));
                x += widths.at(c) + hGap;
            }
            y += high + vGap;
        }
        return y - vGap - rect.y();
    }

    QList<QLayoutItem *> items;
    int maxColumns;
    int hGap;
    int vGap;
};

} // namespace

// The widget owns the new object. Each call adds another callback and replaces none, and whatever
// else fit captures must live as long as the widget.
void refitOn(QWidget *widget, std::function<void()> fit)
{
    new RefitOn(widget, std::move(fit));
}

// The first widget in order is the first to go. From then on this callback decides their
// visibility: one hidden elsewhere comes back at the next fit if there is room.
void giveWayInOrder(QWidget *row, const QList<QWidget *> &order)
{
    refitOn(row, [row, order] {
        QLayout *layout = row->layout();
        if (!layout)
            return;
        const int spacing = std::max(0, layout->spacing());
        // What the row needs with every one of them shown.
        int need = layout->minimumSize().width();
        // The layout's minimum leaves hidden widgets out, so they are added back. Starting from
        // the full need each time keeps the outcome from depending on what is hidden now.
        for (QWidget *w : order) {
            if (w->isHidden())
                need += leastWidth(w) + spacing;
        }
        const int width = row->contentsRect().width();
        for (QWidget *w : order) {
            // With a need of 400, a width of 350, a first widget of 60 and spacing 6, the first is
            // hidden, the need drops to 334 and the next one stays.
            const bool fits = need <= width;
            if (!fits)
                need -= leastWidth(w) + spacing;
            // setVisible asks for a new layout and so for another fit; a widget already in the
            // right state is left alone.
            if (w->isHidden() == !fits)
                continue;
            w->setVisible(fits);
        }
    });
}

// The stack installs itself on the host, which must have no layout yet, and owns the lines it
// returns. They come from top to bottom and empty.
QList<QBoxLayout *> lineStack(QWidget *host, int count)
{
    auto *stack = new LineStack(host);
    QList<QBoxLayout *> lines;
    for (int i = 0; i < count; ++i) {
        auto *line = new QHBoxLayout;
        stack->addLayout(line);
        lines << line;
    }
    return lines;
}

void wrapGroups(QWidget *host, const QList<QBoxLayout *> &lines, const QList<QList<QWidget *>> &groups)
{
    // LineStack declares no Q_OBJECT, so qobject_cast could not tell it from a QVBoxLayout. Where
    // asserts are compiled out, a foreign layout is simply left as it is.
    auto *stack = dynamic_cast<LineStack *>(host->layout());
    Q_ASSERT_X(stack, "RowFit::wrapGroups", "the host's lines come from RowFit::lineStack");
    if (!stack || lines.isEmpty() || groups.isEmpty())
        return;
    stack->setGroups(lines, groups);
}

void gridWrap(QWidget *host, const QList<QWidget *> &widgets, int maxColumns, int hSpacing, int vSpacing)
{
    Q_ASSERT(!host->layout());
    // The grid becomes the host's layout, and addWidget below makes the widgets the host's
    // children. Their order is the reading order, row by row.
    auto *grid = new GridWrap(host, std::max(1, maxColumns), hSpacing, vSpacing);
    for (QWidget *w : widgets)
        grid->addWidget(w);
}

void fixedWidthFromText(QWidget *widget, std::function<int()> need)
{
    // need must not depend on the widget's present width, or each new width would ask for another.
    // Both limits are compared first, because setFixedWidth can itself raise the events that lead
    // back here.
    refitOn(widget, [widget, need] {
        const int width = need();
        if (widget->minimumWidth() != width || widget->maximumWidth() != width)
            widget->setFixedWidth(width);
    });
}

void pushButtonHoldsText(QPushButton *button)
{
    // Read once, before the first fit changes them, so the button can shrink again. With limits 60
    // and 80, a text needing 95 sets both to 95, and a later one needing 50 brings back 60 and 80.
    const int least = button->minimumWidth();
    const int cap = button->maximumWidth();
    refitOn(button, [button, least, cap] {
        QString text = button->text();
        // The mnemonic mark is not painted, so it must not count in the width.
        text.remove(QLatin1Char('&'));
        if (text.isEmpty())
            return;
        // The padding and border the style puts around the text.
        QStyleOptionButton opt;
        opt.initFrom(button);
        opt.rect = QRect(0, 0, 400, 60);
        if (button->isFlat())
            opt.features |= QStyleOptionButton::Flat;
        const QRect contents = button->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, button);
        // A text 70 wide, with contents 380 wide in the trial box of 400, needs 70 + 20 + 2 = 92;
        // an icon 16 wide makes it 112.
        int need = button->fontMetrics().horizontalAdvance(text) + opt.rect.width() - contents.width() + 2;
        if (!button->icon().isNull())
            need += button->iconSize().width() + 4;
        const int minimum = std::max(least, need);
        const int maximum = std::max(cap, need);
        if (button->minimumWidth() != minimum)
            button->setMinimumWidth(minimum);
        if (button->maximumWidth() != maximum)
            button->setMaximumWidth(maximum);
        atLeastALineHigh(button);
    });
}

void comboBoxHoldsItems(QComboBox *box, int least)
{
    fixedWidthFromText(box, [box, least] {
        // The items are read at each fit, so a changed list counts from the next one. A widest
        // item of 60 and a field of 370 in the trial box of 400 give 60 + 30 + 2 = 92, unless
        // least is more.
        int widest = 0;
        for (int i = 0; i < box->count(); ++i)
            widest = std::max(widest, box->fontMetrics().horizontalAdvance(box->itemText(i)));
        const QRect field = comboEditField(box, QSize(400, std::max(1, box->height())));
        return std::max(least, widest + 400 - field.width() + 2);
    });
    refitOn(box, [box] { atLeastALineHigh(box); });
}

void lineEditHoldsPlaceholder(QLineEdit *edit, int least)
{
    fixedWidthFromText(edit, [edit, least] {
        QStyleOptionFrame opt;
        opt.initFrom(edit);
        opt.rect = QRect(0, 0, 400, std::max(1, edit->height()));
        opt.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, edit) : 0;
        opt.midLineWidth = 0;
        const QRect contents = edit->style()->subElementRect(QStyle::SE_LineEditContents, &opt, edit);
        // Text margins set on the edit lie inside the style's contents rectangle, so they are
        // added separately. Contents 394 wide and no margins give a frame of 6 + 4 = 10; a
        // placeholder of 80 then needs 91.
        const QMargins margins = edit->textMargins();
        // The edit keeps two pixels on each side of its text.
        const int frame = opt.rect.width() - contents.width() + margins.left() + margins.right() + 4;
        return std::max(least, edit->fontMetrics().horizontalAdvance(edit->placeholderText()) + frame + 1);
    });
}

void heightHoldsText(QWidget *button)
{
    refitOn(button, [button] {
        // Unlike atLeastALineHigh this ends in a fixed height: with no limits set and 25 needed,
        // the widget is held at 25. Afterwards both limits reach high, so the next fit does
        // nothing.
        const int high = button->fontMetrics().height() + verticalFrame(button);
        if (button->minimumHeight() < high || button->maximumHeight() < high)
            button->setFixedHeight(std::max(high, button->minimumHeight()));
    });
}

void sectionsHoldTitles(QHeaderView *header)
{
    const auto fit = [header] {
        QAbstractItemModel *model = header->model();
        if (!model)
            return;
        const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        for (int section = 0; section < header->count(); ++section) {
            const QString title = model->headerData(section, header->orientation()).toString();
            if (title.isEmpty() || header->isSectionHidden(section))
                continue;
            // A title 48 wide with a margin of 4 needs 48 + 8 + 2 = 58. Sections are only widened,
            // so one dragged wider keeps its size.
            const int need = header->fontMetrics().horizontalAdvance(title) + 2 * margin + 2;
            if (header->sectionSize(section) < need)
                header->resizeSection(section, need);
        }
    };
    refitOn(header, fit);
    // New titles reach the header as model signals, not as one of the watched events. Only the
    // model set at this moment is connected, so set it before the call; header as the context ends
    // the connections with it.
    if (QAbstractItemModel *model = header->model()) {
        QObject::connect(model, &QAbstractItemModel::headerDataChanged, header, fit);
        QObject::connect(model, &QAbstractItemModel::modelReset, header, fit);
    }
}

} // namespace RowFit
