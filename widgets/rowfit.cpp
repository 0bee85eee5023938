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

class RefitOn : public QObject
{
public:
    RefitOn(QWidget *widget, std::function<void()> fit)
        : QObject(widget)
        , widget(widget)
        , fit(std::move(fit))
    {
        widget->installEventFilter(this);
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
    QStyleOptionComboBox opt;
    opt.initFrom(box);
    opt.rect = QRect(QPoint(0, 0), size);
    opt.editable = box->isEditable();
    opt.frame = box->hasFrame();
    return box->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, box);
}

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
    return std::max(w->minimumWidth(), w->minimumWidth() > 0 ? 0 : hint);
}

// The width the host's own layout leaves for its lines.
int innerWidth(const QWidget *host)
{
    const QLayout *layout = host->layout();
    const QMargins m = layout ? layout->contentsMargins() : QMargins();
    return host->contentsRect().width() - m.left() - m.right();
}

} // namespace

void refitOn(QWidget *widget, std::function<void()> fit)
{
    new RefitOn(widget, std::move(fit));
}

void giveWayInOrder(QWidget *row, const QList<QWidget *> &order)
{
    refitOn(row, [row, order] {
        QLayout *layout = row->layout();
        if (!layout)
            return;
        const int spacing = std::max(0, layout->spacing());
        // What the row needs with every one of them shown.
        int need = layout->minimumSize().width();
        for (QWidget *w : order) {
            if (w->isHidden())
                need += leastWidth(w) + spacing;
        }
        const int width = row->contentsRect().width();
        for (QWidget *w : order) {
            const bool fits = need <= width;
            if (!fits)
                need -= leastWidth(w) + spacing;
            if (w->isHidden() == !fits)
                continue;
            w->setVisible(fits);
        }
    });
}

void wrapGroups(QWidget *host, const QList<QBoxLayout *> &lines, const QList<QList<QWidget *>> &groups)
{
    if (lines.isEmpty() || groups.isEmpty())
        return;
    refitOn(host, [host, lines, groups] {
        const auto lineOf = [&lines](QWidget *w) {
            for (int i = 0; i < lines.size(); ++i) {
                if (lines.at(i)->indexOf(w) >= 0)
                    return i;
            }
            return -1;
        };
        const auto widthOf = [](const QList<QWidget *> &group, int spacing) {
            int sum = 0;
            for (QWidget *w : group)
                sum += leastWidth(w) + spacing;
            return sum;
        };
        const int spacing = std::max(0, lines.first()->spacing());
        // The first line's own widgets: what it needs without the groups.
        int used = lines.first()->minimumSize().width();
        for (const QList<QWidget *> &group : groups) {
            if (!group.isEmpty() && lineOf(group.first()) == 0)
                used -= widthOf(group, spacing);
        }
        const int width = innerWidth(host);
        QList<int> wanted;
        int line = 0;
        for (const QList<QWidget *> &group : groups) {
            const int need = widthOf(group, spacing);
            if (used + need > width && line + 1 < lines.size() && used > 0) {
                ++line;
                used = 0;
            }
            used += need;
            wanted << line;
        }
        bool same = true;
        for (int g = 0; g < groups.size() && same; ++g)
            same = groups.at(g).isEmpty() || lineOf(groups.at(g).first()) == wanted.at(g);
        if (same)
            return;
        for (const QList<QWidget *> &group : groups) {
            for (QWidget *w : group) {
                const int at = lineOf(w);
                if (at >= 0)
                    lines.at(at)->removeWidget(w);
            }
        }
        for (int g = 0; g < groups.size(); ++g) {
            for (QWidget *w : groups.at(g))
                lines.at(wanted.at(g))->addWidget(w);
        }
    });
}

void fixedWidthFromText(QWidget *widget, std::function<int()> need)
{
    refitOn(widget, [widget, need] {
        const int width = need();
        if (widget->minimumWidth() != width || widget->maximumWidth() != width)
            widget->setFixedWidth(width);
    });
}

void pushButtonHoldsText(QPushButton *button)
{
    const int least = button->minimumWidth();
    const int cap = button->maximumWidth();
    refitOn(button, [button, least, cap] {
        QString text = button->text();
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
        const QMargins margins = edit->textMargins();
        // The edit keeps two pixels on each side of its text.
        const int frame = opt.rect.width() - contents.width() + margins.left() + margins.right() + 4;
        return std::max(least, edit->fontMetrics().horizontalAdvance(edit->placeholderText()) + frame + 1);
    });
}

void heightHoldsText(QWidget *button)
{
    refitOn(button, [button] {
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
            const int need = header->fontMetrics().horizontalAdvance(title) + 2 * margin + 2;
            if (header->sectionSize(section) < need)
                header->resizeSection(section, need);
        }
    };
    refitOn(header, fit);
    if (QAbstractItemModel *model = header->model()) {
        QObject::connect(model, &QAbstractItemModel::headerDataChanged, header, fit);
        QObject::connect(model, &QAbstractItemModel::modelReset, header, fit);
    }
}

} // namespace RowFit
