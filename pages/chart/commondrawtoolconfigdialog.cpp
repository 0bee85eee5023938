/*
 * Lets the user split the tool catalogue into an added and a not-added list and reads the choice
 * back. The constructor builds the widgets, wires the buttons and fills both lists through
 * addItem, which stores each tool's id in its item. moveSelected then hands items from one list to
 * the other, and addedIds collects the ids in row order. The lists themselves hold the choice; no
 * separate copy is kept, and the caller reads it after the dialog closes.
 */
#include "commondrawtoolconfigdialog.h"

#include <QAbstractItemView>
#include <QBoxLayout>
#include <QDialogButtonBox>
#include <QHash>
#include <QLabel>
#include <QListWidget>
#include <QPalette>
#include <QPushButton>
#include <QSet>

namespace {

constexpr int IconSide = 16;

} // namespace

CommonDrawToolConfigDialog::CommonDrawToolConfigDialog(const QVector<DrawingToolInfo> &tools, const QList<int> &ids,
                                                       QWidget *parent)
    : QDialog(parent)
    , catalog(tools)
    , notAdded(new QListWidget(this))
    , added(new QListWidget(this))
{
    setWindowTitle(QStringLiteral("配置常用绘图工具"));
    resize(520, 360);

    // The colours are copied from the palette as text here, so a later palette change does not
    // reach the two lists.
    const QPalette pal = palette();
    const QString sheet =
        QStringLiteral("QListWidget{background:%1;color:%2;border:1px solid %3;}"
                       "QListWidget::item:selected{background:%4;color:%5;}")
            .arg(pal.color(QPalette::Window).name(), pal.color(QPalette::WindowText).name(),
                 pal.color(QPalette::Mid).name(), pal.color(QPalette::Highlight).name(),
                 pal.color(QPalette::HighlightedText).name());
    notAdded->setObjectName(QStringLiteral("notAddedTools"));
    added->setObjectName(QStringLiteral("addedTools"));
    for (QListWidget *list : {notAdded, added}) {
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        list->setStyleSheet(sheet);
        list->setIconSize(QSize(IconSide, IconSide));
    }

    auto *moveIn = new QPushButton(QStringLiteral("移入 >"), this);
    auto *moveOut = new QPushButton(QStringLiteral("< 移出"), this);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);

    auto *left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("未添加工具"), this));
    left->addWidget(notAdded);
    auto *middle = new QVBoxLayout;
    middle->addStretch();
    middle->addWidget(moveIn);
    middle->addWidget(moveOut);
    middle->addStretch();
    auto *right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("已添加工具"), this));
    right->addWidget(added);
    auto *row = new QHBoxLayout;
    row->addLayout(left, 1);
    row->addLayout(middle, 0);
    row->addLayout(right, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);

    connect(moveIn, &QPushButton::clicked, this, [this] { moveSelected(notAdded, added); });
    // The clicked item is ignored: a double click moves the whole selection, just as the button
    // does.
    connect(notAdded, &QListWidget::itemDoubleClicked, this, [this] { moveSelected(notAdded, added); });
    connect(moveOut, &QPushButton::clicked, this, [this] { moveSelected(added, notAdded); });
    connect(added, &QListWidget::itemDoubleClicked, this, [this] { moveSelected(added, notAdded); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    QHash<int, DrawingToolInfo> index;
    for (const DrawingToolInfo &tool : qAsConst(catalog))
        index.insert(tool.id, tool);
    // Walking ids rather than the catalogue keeps the user's order; an id the catalogue lacks is
    // skipped.
    for (int id : ids) {
        const auto it = index.constFind(id);
        if (it != index.constEnd())
            addItem(added, it.value());
    }
    // The remaining tools keep the catalogue's order. The set spares a search through ids for each
    // tool.
    const QSet<int> chosen(ids.cbegin(), ids.cend());
    for (const DrawingToolInfo &tool : qAsConst(catalog)) {
        if (!chosen.contains(tool.id))
            addItem(notAdded, tool);
    }
}

void CommonDrawToolConfigDialog::addItem(QListWidget *list, const DrawingToolInfo &tool)
{
    // The item is made without a parent; addItem on the list passes ownership to it.
    auto *item = new QListWidgetItem(tool.name);
    // addedIds reads the id back from this role, so it must be set on every item.
    item->setData(Qt::UserRole, tool.id);
    item->setToolTip(tool.name);
    item->setIcon(loadThemedIcon(tool.iconPath, palette().color(QPalette::WindowText), QSize(IconSide, IconSide)));
    list->addItem(item);
}

QList<int> CommonDrawToolConfigDialog::addedIds() const
{
    QList<int> ids;
    for (int row = 0; row < added->count(); ++row)
        ids.append(added->item(row)->data(Qt::UserRole).toInt());
    return ids;
}

void CommonDrawToolConfigDialog::moveSelected(QListWidget *from, QListWidget *to)
{
    // selectedItems returns a separate list, so taking items out does not disturb the loop. The
    // row is looked up anew for each item because earlier removals shift the rows.
    const QList<QListWidgetItem *> items = from->selectedItems();
    for (QListWidgetItem *item : items) {
        // takeItem gives up the list's ownership, and addItem hands it to the other list at once,
        // so the item with its id, icon and tooltip moves as it is.
        QListWidgetItem *taken = from->takeItem(from->row(item));
        if (taken)
            to->addItem(taken);
    }
}
