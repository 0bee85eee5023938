#include "rowfit.h"

#include <QAbstractItemModel>
#include <QBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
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
