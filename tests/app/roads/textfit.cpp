/*
 * Measures what a shown widget tree cuts off, covers or hides, and returns one readable line for
 * each finding, so an empty list means nothing was found. cutTexts and cutEntries go through
 * cutBelow, which picks a check by the widget's type; the other public functions make a walk of
 * their own for overlaps, covered pages, frames, strips, tool bars, columns and cells. The text
 * checks compare the width or height the font needs with the room the style leaves, mostly clipped
 * by shownRect to what the parents leave on screen. Widgets that are not visible are passed over
 * silently, so the tree must be shown and laid out before a call. No state is kept between calls.
 */
#include "textfit.h"

#include "globals.h"
#include "infobarwidget.h"
#include "smoothradiobutton.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QStyleOptionSpinBox>
#include <QStyleOptionToolButton>
#include <QStyleOptionViewItem>
#include <QTabBar>
#include <QTableView>
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>

#include <cmath>

namespace TextFit {

namespace {

// The part of the widget its parents leave on screen, in its own
// coordinates.
QRect shownRect(const QWidget *w)
{
    QRect r = w->rect();
    QPoint offset;
    const QWidget *p = w;
    // Climbs to the window and clips by each parent on the way. The offset sums the positions
    // passed, so a parent's rectangle can be moved back into w's coordinates: a child 40 wide at x
    // 90 in a parent 100 wide keeps 10 pixels.
    while (!p->isWindow() && p->parentWidget()) {
        offset += p->pos();
        p = p->parentWidget();
        // The offset must already hold the position inside this parent, so it is added before the
        // step up.
        r &= p->rect().translated(-offset);
    }
    return r;
}

// Stricter than isVisible(): a widget scrolled or clipped away entirely, or lying on a covered
// stack page, does not count. Callers that want to find such pages have to ask isVisible()
// instead.
bool shown(const QWidget *w)
{
    if (!w->isVisible() || shownRect(w).isEmpty())
        return false;
    // A page of a stack under the current one is covered, not shown.
    for (const QWidget *p = w; p && !p->isWindow(); p = p->parentWidget()) {
        // The test is made at every level, since a stack further up can cover the whole branch w
        // sits in.
        if (auto *stack = qobject_cast<const QStackedWidget *>(p->parentWidget())) {
            if (stack->currentWidget() != p)
                return false;
        }
    }
    return true;
}

// Names where a widget sits for the messages: up to three parents, nearest first, by object name
// or, where that is empty, by class name, such as "toolPanel<QFrame<MainWindow".
QString place(const QWidget *w)
{
    QStringList chain;
    for (const QWidget *p = w->parentWidget(); p && chain.size() < 3; p = p->parentWidget()) {
        const QString name = p->objectName();
        chain << (name.isEmpty() ? QString::fromLatin1(p->metaObject()->className()) : name);
    }
    return chain.join(QLatin1Char('<'));
}

// The text as painted, without the mnemonic marks.
QString visibleText(QString text)
{
    // A doubled ampersand stands for one real one, so it is parked under a control character while
    // the single ones are removed: "A&&B &C" becomes "A&B C". Removing first would lose both.
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

// The width of the widest line, as horizontalAdvance would measure a text with line breaks as one
// long line.
int plainWidth(const QFontMetrics &fm, const QString &text)
{
    int widest = 0;
    for (const QString &line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, fm.horizontalAdvance(line));
    return widest;
}

QString reportHeight(const QWidget *w, const QString &text, int need, int has)
{
    return QStringLiteral("%1 \"%2\" in %3: needs %4 high, has %5")
        .arg(QString::fromLatin1(w->metaObject()->className()), text, place(w))
        .arg(need)
        .arg(has);
}

QString report(const QWidget *w, const QString &text, int need, int has)
{
    return QStringLiteral("%1 \"%2\" in %3: needs %4, has %5")
        .arg(QString::fromLatin1(w->metaObject()->className()), text, place(w))
        .arg(need)
        .arg(has);
}

QString rectText(const QRect &r)
{
    return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// The sub-control rect lies whole in what the parents leave of the widget
// and something is drawn in it.
bool markShown(const QWidget *w, const QRect &rect)
{
    // An empty rectangle means the style gives the part no place at all. A part clipped by even
    // one pixel fails too, as the intersection then differs from the rectangle.
    if (rect.isEmpty() || (rect & shownRect(w)) != rect)
        return false;
    // Renders the widget afresh, because a style can reserve the place and still paint nothing
    // there. grab() is not const, hence the cast.
    return showsMark(const_cast<QWidget *>(w)->grab().toImage(), rect);
}

void checkLabel(const QLabel *label, QStringList &out)
{
    const QString text = label->text();
    // A wrapping label has no single width to ask for, and one with a picture shows that in place
    // of text.
    if (text.isEmpty() || label->wordWrap() || (label->pixmap() && !label->pixmap()->isNull()))
        return;
    int need = 0;
    // Follows the label's own choice: under AutoText, Qt decides by mightBeRichText whether the
    // text is laid out as HTML, and measuring the tags as plain text would give far too large a
    // width.
    const bool rich = label->textFormat() == Qt::RichText
                      || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
    if (rich) {
        QTextDocument doc;
        doc.setDefaultFont(label->font());
        // The document's default margin would otherwise be added to the ideal width.
        doc.setDocumentMargin(0);
        doc.setHtml(text);
        need = int(std::ceil(doc.idealWidth()));
    } else {
        need = plainWidth(label->fontMetrics(), text);
    }
    // The label's margin() lies inside the contents rectangle, so it is taken off here on both
    // sides.
    QRect room = label->contentsRect().adjusted(label->margin(), 0, -label->margin(), 0);
    room &= shownRect(label);
    // One pixel of slack absorbs rounding: 81 needed in a room of 80 passes, 82 is reported. The
    // other checks use the same slack, except for the header.
    if (need > room.width() + 1)
        out << report(label, text, need, room.width());
    // Tall enough for its lines: a style sheet's padding already lies
    // outside the contents rectangle.
    if (!rich) {
        const QFontMetrics fm = label->fontMetrics();
        const int lines = text.count(QLatin1Char('\n')) + 1;
        // The leading between lines counts only from the second line on: two lines of height 16
        // and line spacing 18 need 34, not 36.
        const int high = fm.height() + (lines - 1) * fm.lineSpacing();
        const int hasHigh = (label->contentsRect() & shownRect(label)).height() - 2 * label->margin();
        if (high > hasHigh + 1)
            out << reportHeight(label, text, high, hasHigh);
    }
}

void checkPushButton(const QPushButton *button, QStringList &out)
{
    const QString text = visibleText(button->text());
    if (text.isEmpty())
        return;
    // The option must carry the icon, the flat flag and the menu flag as the button has them,
    // because the style may work out the contents rectangle from them.
    QStyleOptionButton opt;
    opt.initFrom(button);
    opt.text = button->text();
    opt.icon = button->icon();
    opt.iconSize = button->iconSize();
    if (button->isFlat())
        opt.features |= QStyleOptionButton::Flat;
    if (button->menu())
        opt.features |= QStyleOptionButton::HasMenu;
    QRect room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, button);
    room &= shownRect(button);
    int need = plainWidth(button->fontMetrics(), text);
    // The icon stands beside the text, with four pixels counted for the gap.
    if (!button->icon().isNull())
        need += button->iconSize().width() + 4;
    if (need > room.width() + 1)
        out << report(button, text, need, room.width());
    // The text's height inside the style's padding: a fixed height made
    // for a smaller font cuts the tops of the glyphs.
    const QRect inner = button->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, button)
                        & shownRect(button);
    if (button->fontMetrics().height() > inner.height() + 1)
        out << reportHeight(button, text, button->fontMetrics().height(), inner.height());
}

// A check box or radio button: indicator, gap, text. The style's size
// hint is what it needs whole; the smooth radio button paints its text
// after its own ring and gap.
void checkIndicatorButton(const QAbstractButton *button, QStringList &out)
{
    const QString text = visibleText(button->text());
    if (text.isEmpty())
        return;
    // The hint already includes indicator and gap, so it is compared with the whole button and not
    // with a contents rectangle.
    int need = button->sizeHint().width();
    if (qobject_cast<const SmoothRadioButton *>(button)) {
        const int iw = std::max(1, button->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, button));
        // The smooth button's own layout: one pixel, the ring, a gap of 6 that grows with the
        // interface scale but never shrinks, then the text. A ring of 16 at scale 1.5 takes 1 + 16
        // + 9 = 26 pixels before the text.
        need = 1 + iw + std::max(6, int(6 * std::max(1.0, uiScaleFactor))) + plainWidth(button->fontMetrics(), text);
    }
    const int has = (button->rect() & shownRect(button)).width();
    if (need > has + 1)
        out << report(button, text, need, has);
}

void checkToolButton(const QToolButton *button, QStringList &out)
{
    // An icon-only button paints no text, so whatever its text() holds cannot be cut.
    if (button->toolButtonStyle() == Qt::ToolButtonIconOnly)
        return;
    const QString text = visibleText(button->text());
    if (text.isEmpty())
        return;
    int need = plainWidth(button->fontMetrics(), text);
    if (button->toolButtonStyle() == Qt::ToolButtonTextBesideIcon && !button->icon().isNull())
        need += button->iconSize().width() + 4;
    const QRect room = button->contentsRect() & shownRect(button);
    if (need > room.width() + 1)
        out << report(button, text, need, room.width());
    // What the style's border and padding leave of the height.
    QStyleOptionToolButton opt;
    opt.initFrom(button);
    opt.toolButtonStyle = button->toolButtonStyle();
    // Asking the style for the size around empty contents yields the frame alone: if it answers 9
    // under a style sheet, 6 remain after the correction below, and a button 24 high has 18 for
    // its glyphs.
    int frame = button->style()->sizeFromContents(QStyle::CT_ToolButton, &opt, QSize(0, 0), button).height();
    // The style sheet style adds three pixels it does not paint in.
    if (button->style()->inherits("QStyleSheetStyle"))
        frame -= 3;
    // What the parents leave of it: a bar too low for its buttons cuts them.
    const int has = (button->rect() & shownRect(button)).height() - frame;
    const int high = button->fontMetrics().height();
    if (high > has + 1)
        out << reportHeight(button, text, high, has);
}

// The longest item must fit the edit field the style leaves between the
// padding and the arrow, or choosing it shows a cut name.
void checkComboBox(const QComboBox *box, QStringList &out)
{
    QString longest;
    int need = 0;
    // Compares pixel widths and not character counts, since a short title of wide glyphs can need
    // more room than a longer one of narrow glyphs.
    for (int i = 0; i < box->count(); ++i) {
        const QString text = box->itemText(i);
        const int width = box->fontMetrics().horizontalAdvance(text);
        if (width > need) {
            need = width;
            longest = text;
        }
    }
    // No items, or only empty ones: there is no text to measure, and the arrow is not looked at
    // either.
    if (need == 0)
        return;
    // initStyleOption is protected in QComboBox, so the option is filled from the public getters.
    // Frame and editable both matter, as styles place the edit field differently for them.
    QStyleOptionComboBox opt;
    opt.initFrom(box);
    opt.editable = box->isEditable();
    opt.frame = box->hasFrame();
    opt.currentText = longest;
    const QRect field = box->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, box)
                        & shownRect(box);
    if (need > field.width() + 1)
        out << report(box, longest, need, field.width());
    // A height set for a smaller font cuts the bottoms of the glyphs.
    const int high = box->fontMetrics().height();
    if (high > field.height() + 1)
        out << reportHeight(box, longest, high, field.height());
    // Without its arrow a choice box reads as a plain label.
    const QRect arrow = box->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxArrow, box);
    // Only a fixed choice box is held to its arrow; an editable one is passed whatever its arrow
    // looks like.
    if (!box->isEditable() && !markShown(box, arrow))
        out << QStringLiteral("QComboBox \"%1\" in %2: its arrow %3 is not shown")
                   .arg(box->currentText(), place(box), rectText(arrow));
}

// The text a spin or date box shows must fit its edit field, and both
// step arrows must be there to see.
void checkSpinBox(const QAbstractSpinBox *box, QStringList &out)
{
    // The text is painted by the inner line edit, so its geometry, margins and font decide.
    // Without one there is nothing to measure.
    const QLineEdit *edit = box->findChild<QLineEdit *>();
    if (!edit)
        return;
    // This is the value shown at the moment, not the widest one the range allows; a test that
    // cares about the extremes has to set them first.
    const QString text = edit->text();
    // The edit's geometry is in the box's coordinates, so it can be clipped by the box's shown
    // part below. The two pixels on each side are the ones checkLineEdit also leaves.
    QRect room = edit->geometry().adjusted(2, 0, -2, 0);
    const QMargins margins = edit->textMargins();
    room.adjust(margins.left(), 0, -margins.right(), 0);
    room &= shownRect(box);
    const int need = edit->fontMetrics().horizontalAdvance(text);
    if (need > room.width() + 1)
        out << report(box, text, need, room.width());
    // A box set up without buttons has no arrows to miss, so the check ends after its text.
    if (box->buttonSymbols() == QAbstractSpinBox::NoButtons)
        return;
    QStyleOptionSpinBox opt;
    opt.initFrom(box);
    opt.frame = box->hasFrame();
    opt.buttonSymbols = box->buttonSymbols();
    // The wanted sub-controls are named in the option because a style may lay out only the parts
    // it is asked for.
    opt.subControls = QStyle::SC_SpinBoxFrame | QStyle::SC_SpinBoxEditField | QStyle::SC_SpinBoxUp
                      | QStyle::SC_SpinBoxDown;
    for (const QStyle::SubControl part : {QStyle::SC_SpinBoxUp, QStyle::SC_SpinBoxDown}) {
        const QRect arrow = box->style()->subControlRect(QStyle::CC_SpinBox, &opt, part, box);
        if (!markShown(box, arrow))
            out << QStringLiteral("%1 \"%2\" in %3: its %4 arrow %5 is not shown")
                       .arg(QString::fromLatin1(box->metaObject()->className()), text, place(box),
                            part == QStyle::SC_SpinBoxUp ? QStringLiteral("up") : QStringLiteral("down"),
                            rectText(arrow));
    }
}

// A placeholder is what tells an empty box's use: it must read whole.
void checkLineEdit(const QLineEdit *edit, QStringList &out)
{
    const QString text = edit->placeholderText();
    // The placeholder is painted only while the edit is empty. Typed text is not checked, as the
    // edit scrolls it.
    if (text.isEmpty() || !edit->text().isEmpty())
        return;
    QStyleOptionFrame opt;
    opt.initFrom(edit);
    // The style takes the frame's width off the contents, so a frameless edit must pass 0 or its
    // room would come out too small.
    opt.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, edit) : 0;
    opt.midLineWidth = 0;
    opt.features = QStyleOptionFrame::None;
    QRect room = edit->style()->subElementRect(QStyle::SE_LineEditContents, &opt, edit);
    const QMargins text_ = edit->textMargins();
    // The edit keeps two pixels on each side of its text.
    room.adjust(text_.left() + 2, 0, -text_.right() - 2, 0);
    room &= shownRect(edit);
    const int need = edit->fontMetrics().horizontalAdvance(text);
    if (need > room.width() + 1)
        out << report(edit, text, need, room.width());
}

void checkTabBar(const QTabBar *bar, QStringList &out)
{
    // Computed once for the bar; each tab's rectangle is clipped by it, so a tab pushed past the
    // bar's end is left with little or no room and is reported.
    const QRect clip = shownRect(bar);
    for (int i = 0; i < bar->count(); ++i) {
        if (!bar->isTabVisible(i))
            continue;
        const QString text = visibleText(bar->tabText(i));
        if (text.isEmpty())
            continue;
        const QRect room = bar->tabRect(i) & clip;
        // A skin may set the chosen tab in bold: the tab must be as wide as
        // the style makes a tab of the bold title (a probe in the same place
        // gets the same style sheet rules).
        QTabBar probe(bar->parentWidget());
        // The name must be set before the probe is polished, so that style sheet rules selecting
        // by object name reach it. The probe is never shown and leaves its parent at the end of
        // each round; cutBelow gathered its widgets earlier, so it is not checked itself.
        probe.setObjectName(bar->objectName());
        probe.setAttribute(Qt::WA_DontShowOnScreen);
        QFont bold = bar->font();
        bold.setBold(true);
        probe.setFont(bold);
        // An expanding bar could stretch its tabs to fill the space, and the probe would then
        // report more than the title needs.
        probe.setExpanding(false);
        probe.addTab(bar->tabText(i));
        probe.ensurePolished();
        // The larger of the bare bold title and the whole tab as styled, so padding counts where
        // the style adds it.
        const int need = std::max(plainWidth(QFontMetrics(bold), text), probe.tabRect(0).width());
        if (need > room.width() + 1)
            out << report(bar, text, need, room.width());
        const int high = bar->fontMetrics().height();
        if (high > room.height() + 1)
            out << reportHeight(bar, text, high, room.height());
    }
}

void checkHeader(const QHeaderView *header, QStringList &out)
{
    if (header->orientation() != Qt::Horizontal || !header->model())
        return;
    const QRect clip = shownRect(header);
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    for (int visual = 0; visual < header->count(); ++visual) {
        // Sections are walked in screen order while the model is asked by logical index; the two
        // differ once columns have been moved.
        const int logical = header->logicalIndex(visual);
        if (header->isSectionHidden(logical) || header->sectionSize(logical) == 0)
            continue;
        const QString text = header->model()->headerData(logical, Qt::Horizontal).toString();
        if (text.isEmpty())
            continue;
        const int x = header->sectionViewportPosition(logical);
        const QRect whole(x, 0, header->sectionSize(logical), header->height());
        // A section scrolled wholly or partly out of its table is not cut,
        // only away: the table scrolls to it.
        if ((whole & clip) != whole)
            continue;
        const QRect section = whole;
        QFont font = header->font();
        const QVariant f = header->model()->headerData(logical, Qt::Horizontal, Qt::FontRole);
        // The model can give a title its own font. resolve() fills the attributes that font leaves
        // unset from the header's font.
        if (f.canConvert<QFont>())
            font = f.value<QFont>().resolve(font);
        const int need = plainWidth(QFontMetrics(font), text);
        // No slack pixel here: a section of 80 with a margin of 4 has room for 76, and a title of
        // 77 is reported.
        if (need > section.width() - margin)
            out << report(header, text, need, section.width() - margin);
    }
}

// The shown widgets a layout places, through its nested layouts.
void collectShown(QLayout *layout, QList<QWidget *> &row)
{
    // Spacers are neither widget nor layout and fall through. A child widget's own layout is not
    // entered: overlaps comes to that widget in its own turn.
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (QWidget *child = item->widget()) {
            if (shown(child))
                row << child;
        } else if (QLayout *inner = item->layout()) {
            collectShown(inner, row);
        }
    }
}

} // namespace

namespace {

// Checks every shown widget below root; entriesOnly keeps to the choice
// boxes, placeholders and tab titles.
QStringList cutBelow(QWidget *root, bool entriesOnly)
{
    QStringList out;
    // findChildren leaves out root itself, so it is put in front; a call on a single box or label
    // then works too.
    QList<QWidget *> all = root->findChildren<QWidget *>();
    all.prepend(root);
    for (QWidget *w : qAsConst(all)) {
        if (!shown(w))
            continue;
        // The first matching type wins, and the order carries meaning: the entry kinds come before
        // the entriesOnly exit, and labels, buttons and headers after it. An editable choice box
        // is checked here for its items, and its inner edit again as a line edit.
        if (auto *box = qobject_cast<QComboBox *>(w))
            checkComboBox(box, out);
        else if (auto *spin = qobject_cast<QAbstractSpinBox *>(w))
            checkSpinBox(spin, out);
        else if (auto *edit = qobject_cast<QLineEdit *>(w)) {
            // A spin box's own edit is checked with the box.
            if (!qobject_cast<QAbstractSpinBox *>(w->parentWidget()))
                checkLineEdit(edit, out);
        }
        else if (auto *tabs = qobject_cast<QTabBar *>(w))
            checkTabBar(tabs, out);
        else if (entriesOnly)
            continue;
        else if (auto *label = qobject_cast<QLabel *>(w))
            checkLabel(label, out);
        else if (auto *push = qobject_cast<QPushButton *>(w))
            checkPushButton(push, out);
        else if (qobject_cast<QCheckBox *>(w) || qobject_cast<QRadioButton *>(w))
            checkIndicatorButton(static_cast<QAbstractButton *>(w), out);
        else if (auto *tool = qobject_cast<QToolButton *>(w))
            checkToolButton(tool, out);
        else if (auto *header = qobject_cast<QHeaderView *>(w))
            checkHeader(header, out);
    }
    return out;
}

} // namespace

// Every kind of text cutBelow knows, labels, buttons and headers included.
QStringList cutTexts(QWidget *root)
{
    return cutBelow(root, false);
}

// The narrower walk: choice boxes, spin boxes, placeholders and tab titles only.
QStringList cutEntries(QWidget *root)
{
    return cutBelow(root, true);
}

// Compares each pair of shown widgets placed by one layout. Widgets in nested layouts still have w
// as their parent, so their geometries share one coordinate system and can be compared directly.
QStringList overlaps(QWidget *root)
{
    QStringList out;
    QList<QWidget *> all = root->findChildren<QWidget *>();
    all.prepend(root);
    for (QWidget *w : qAsConst(all)) {
        QLayout *layout = w->layout();
        if (!shown(w) || !layout)
            continue;
        QList<QWidget *> row;
        collectShown(layout, row);
        for (int i = 0; i < row.size(); ++i) {
            for (int j = i + 1; j < row.size(); ++j) {
                // Neighbours that only touch do not intersect: one at x 0 with width 50 and one at
                // x 50 are apart. Covered stack pages never get here, because collectShown drops
                // them; hiddenPagesShown looks for those.
                if (row.at(i)->geometry().intersects(row.at(j)->geometry()))
                    out << QStringLiteral("%1 %4 and %2 %5 overlap in %3")
                               .arg(QString::fromLatin1(row.at(i)->metaObject()->className()),
                                    QString::fromLatin1(row.at(j)->metaObject()->className()), place(row.at(i)),
                                    rectText(row.at(i)->geometry()), rectText(row.at(j)->geometry()));
            }
        }
    }
    return out;
}

QStringList hiddenPagesShown(QWidget *root)
{
    QStringList out;
    QList<QStackedWidget *> stacks = root->findChildren<QStackedWidget *>();
    if (auto *self = qobject_cast<QStackedWidget *>(root))
        stacks.prepend(self);
    for (QStackedWidget *stack : qAsConst(stacks)) {
        if (!stack->isVisible())
            continue;
        for (int i = 0; i < stack->count(); ++i) {
            QWidget *page = stack->widget(i);
            // isVisible() is asked on purpose: shown() answers false for any page that is not the
            // current one, so it could never find this case.
            if (page != stack->currentWidget() && page->isVisible())
                out << QStringLiteral("%1 %2 shown under the current page of %3")
                           .arg(QString::fromLatin1(page->metaObject()->className()), rectText(page->geometry()),
                                place(page));
        }
    }
    return out;
}

QStringList cutFrames(QWidget *root)
{
    QStringList out;
    QList<QWidget *> all = root->findChildren<QWidget *>();
    all.prepend(root);
    for (QWidget *w : qAsConst(all)) {
        // Frames are picked by a dynamic property, compared as text so that the number 1 and the
        // string "1" both match. A frame clipped away completely is not shown and so is not
        // reported.
        if (w->property("xGroupFrame").toString() != QLatin1String("1") || !shown(w))
            continue;
        const QRect left = shownRect(w);
        if (left != w->rect())
            out << QStringLiteral("%1 \"%2\" %3 in %4: only %5 of it shows")
                       .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(),
                            rectText(w->geometry()), place(w), rectText(left));
    }
    return out;
}

// Finds widgets lying over area although they are neither inside it nor around it. Both rectangles
// are brought into window's coordinates, so area must be a descendant of window.
QStringList strayOver(QWidget *area, QWidget *window)
{
    QStringList out;
    const QRect target(area->mapTo(window, QPoint(0, 0)), area->size());
    for (QWidget *w : window->findChildren<QWidget *>()) {
        // Parents and children of area cover it by nature, and a child that is a window of its own
        // floats freely. isVisible() is enough here, so a page left visible under its stack's
        // current one still counts.
        if (w->isWindow() || !w->isVisible() || w == area || area->isAncestorOf(w) || w->isAncestorOf(area))
            continue;
        // A splitter's handle is grabbed a little past the panes it parts.
        if (auto *handle = qobject_cast<QSplitterHandle *>(w)) {
            // Only handles of a splitter that holds area are excused; one from another splitter
            // lying over it is reported.
            if (handle->splitter() && handle->splitter()->isAncestorOf(area))
                continue;
        }
        const QRect r = shownRect(w);
        if (r.isEmpty())
            continue;
        const QRect at = r.translated(w->mapTo(window, QPoint(0, 0)));
        if (at.intersects(target))
            out << QStringLiteral("%1 \"%2\" %3 lies over %4")
                       .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(), rectText(at), place(area));
    }
    return out;
}

QStringList cutStrips(QWidget *root)
{
    QStringList out;
    for (InfoBarWidget *strip : root->findChildren<InfoBarWidget *>()) {
        if (!shown(strip))
            continue;
        const QVector<InfoBarSegment> parts = strip->segments();
        if (parts.isEmpty())
            continue;
        const InfoBarSegment &last = parts.last();
        // Only the last segment is measured, which relies on it ending furthest right. Starting at
        // x 300 with a text 60 wide it ends at 360, so a strip showing 350 is reported.
        const int end = last.x + QFontMetrics(strip->barFont(), strip).horizontalAdvance(last.text);
        const int has = (strip->rect() & shownRect(strip)).width();
        if (end > has + 1)
            out << QStringLiteral("InfoBarWidget \"%1\" in %2: needs %3, has %4")
                       .arg(parts.size() > 1 ? parts.at(parts.size() - 2).text + last.text : last.text, place(strip))
                       .arg(end)
                       .arg(has);
    }
    return out;
}

// Tells whether anything is drawn in rect: the commonest colour is taken as the ground, and a
// single pixel that stands out from it is enough.
bool showsMark(const QImage &image, const QRect &rect)
{
    const QRect r = rect & image.rect();
    if (r.isEmpty())
        return false;
    QHash<QRgb, int> counts;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x)
            ++counts[image.pixel(x, y)];
    }
    QRgb common = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            common = it.key();
        }
    }
    // A glyph differs from its ground by more than anti-aliasing noise.
    const QColor ground = QColor::fromRgba(common);
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const QColor c = QColor::fromRgba(it.key());
        const int diff = std::max({std::abs(c.red() - ground.red()), std::abs(c.green() - ground.green()),
                                   std::abs(c.blue() - ground.blue())});
        // The largest difference in one channel decides, and alpha is ignored. On a ground of
        // 240,240,240 a pixel of 210,210,210 differs by 30 and is noise, while 120,120,120 differs
        // by 120 and is a mark.
        if (diff >= 48)
            return true;
    }
    return false;
}

QStringList hiddenTools(QWidget *root)
{
    QStringList out;
    QList<QToolBar *> bars = root->findChildren<QToolBar *>();
    if (auto *self = qobject_cast<QToolBar *>(root))
        bars.prepend(self);
    for (QToolBar *bar : qAsConst(bars)) {
        if (!shown(bar))
            continue;
        const QRect clip = shownRect(bar);
        for (QAction *action : bar->actions()) {
            if (!action->isVisible() || action->isSeparator())
                continue;
            // The name is only for the message: tool tip, else text, else object name, so that an
            // icon-only tool can still be told apart.
            QString name = action->toolTip();
            if (name.isEmpty())
                name = action->text();
            if (name.isEmpty())
                name = action->objectName();
            // A tool bar that is too short hides the widgets that do not fit and offers them
            // behind its extension button, so a visible action with a hidden widget is one the
            // user does not see.
            QWidget *w = bar->widgetForAction(action);
            if (!w || !w->isVisible())
                out << QStringLiteral("%1 of %2 in %3 is behind the overflow button")
                           .arg(name, bar->objectName(), place(bar));
            else if ((w->geometry() & clip) != w->geometry())
                out << QStringLiteral("%1 of %2 in %3 lies past the bar's end %4 (bar shows %5)")
                           .arg(name, bar->objectName(), place(bar), rectText(w->geometry()), rectText(clip));
        }
    }
    return out;
}

QStringList columnsOutOfView(QWidget *root)
{
    QStringList out;
    QList<QTableView *> tables = root->findChildren<QTableView *>();
    if (auto *self = qobject_cast<QTableView *>(root))
        tables.prepend(self);
    for (QTableView *table : qAsConst(tables)) {
        QHeaderView *header = table->horizontalHeader();
        if (!shown(table) || !table->model() || header->isHidden())
            continue;
        // The viewport already excludes the vertical header and the scroll bar; the shown width
        // matters when a parent cuts the table itself.
        const int room = std::min(table->viewport()->width(), shownRect(table).width());
        QStringList away;
        int x = 0;
        for (int visual = 0; visual < header->count(); ++visual) {
            const int logical = header->logicalIndex(visual);
            if (header->isSectionHidden(logical) || header->sectionSize(logical) == 0)
                continue;
            // Widths are summed from the first column, so the scroll position has no effect. With
            // a room of 300 and columns of 120, 120 and 80 the sum reaches 320, and the third is
            // listed.
            x += header->sectionSize(logical);
            if (x > room + 1)
                away << table->model()->headerData(logical, Qt::Horizontal).toString();
        }
        if (!away.isEmpty())
            out << QStringLiteral("QTableView %1 in %2: columns %3 lie beyond its %4 px")
                       .arg(table->objectName(), place(table), away.join(QLatin1Char(',')))
                       .arg(room);
    }
    return out;
}

QStringList cutCells(QTableView *table)
{
    QStringList out;
    QAbstractItemModel *model = table->model();
    if (!model || !table->isVisible())
        return out;
    // rowAt gives -1 where no row lies. At the top that becomes 0; at the bottom it means the rows
    // end above the viewport's edge, so the last row of the model is used. An empty model gives 0
    // and -1, and the loop does not run.
    const int first = std::max(0, table->rowAt(0));
    int last = table->rowAt(table->viewport()->height() - 1);
    if (last < 0)
        last = model->rowCount() - 1;
    // The margin item views keep on each side of a cell's text, hence taken twice below: with a
    // metric of 2, a column of 80 has 74 for its text.
    const int margin = table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1;
    for (int row = first; row <= last; ++row) {
        for (int column = 0; column < model->columnCount(); ++column) {
            if (table->isColumnHidden(column))
                continue;
            const QModelIndex index = model->index(row, column);
            const QString text = index.data(Qt::DisplayRole).toString();
            if (text.isEmpty())
                continue;
            QFont font = table->font();
            const QVariant f = index.data(Qt::FontRole);
            if (f.canConvert<QFont>())
                font = f.value<QFont>().resolve(font);
            const int need = QFontMetrics(font).horizontalAdvance(text);
            // The column's full width is used without clipping, so columns scrolled out of sight
            // are checked as well, though only for the rows in view.
            const int has = table->columnWidth(column) - 2 * margin;
            if (need > has + 1)
                out << QStringLiteral("cell \"%1\" (row %2, column %3) of %4: needs %5, has %6")
                           .arg(text)
                           .arg(row)
                           .arg(model->headerData(column, Qt::Horizontal).toString(), table->objectName())
                           .arg(need)
                           .arg(has);
        }
    }
    return out;
}

} // namespace TextFit
