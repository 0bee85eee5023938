#include "userpick.h"

#include "globals.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QSignalBlocker>

namespace {

const char watcherName[] = "kelvaneUserPickWatcher";

class Watcher : public QObject
{
public:
    Watcher(QAbstractItemView *view, UserPick::CodeAtRow codeAtRow)
        : QObject(view)
        , view(view)
        , codeAtRow(std::move(codeAtRow))
    {
        setObjectName(QLatin1String(watcherName));
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The event's type first: a view being destroyed still sends events
        // here, and then it is no view to ask for its viewport.
        if (event->type() == QEvent::MouseButtonPress && watched == view->viewport()) {
            const auto *press = static_cast<QMouseEvent *>(event);
            const QModelIndex at = view->indexAt(press->pos());
            pressedOnCurrent = press->button() == Qt::LeftButton && at.isValid()
                               && at.row() == view->currentIndex().row();
        }
        // Qt's focus-in makes the first row current when none is and no
        // current index was ever set since the last reset; setting "none"
        // counts as set.
        if (event->type() == QEvent::FocusIn && watched == view && !view->currentIndex().isValid())
            UserPick::setCurrentRowQuietly(view, -1);
        return QObject::eventFilter(watched, event);
    }

    void remember(const QModelIndex &current)
    {
        if (current.isValid())
            code = codeAtRow(current.row());
    }

    void restore()
    {
        // A view's own model is reset when it is destroyed with the view
        // (QTableWidget's): past the view's destructor it is a view no more.
        if (!qobject_cast<QAbstractItemView *>(static_cast<QObject *>(view)))
            return;
        const QModelIndex current = view->currentIndex();
        if (current.isValid() && !code.isEmpty() && codeAtRow(current.row()) == code)
            return;
        UserPick::keepCurrent(view, code, codeAtRow);
    }

    // A click that left the current row as it was: its stock is picked
    // again unless the order box holds it already.
    void clicked(const QModelIndex &index)
    {
        const QModelIndex current = view->currentIndex();
        if (!pressedOnCurrent || !current.isValid() || index.row() != current.row())
            return;
        pressedOnCurrent = false;
        const QString shown = codeAtRow(current.row());
        if (shown.isEmpty() || shown == currentTrade.code)
            return;
        QItemSelectionModel *selection = view->selectionModel();
        emit selection->currentChanged(current, current);
        emit selection->currentRowChanged(current, current);
    }

    QAbstractItemView *view;
    UserPick::CodeAtRow codeAtRow;
    QString code;
    bool pressedOnCurrent = false;
};

Watcher *watcherOf(const QAbstractItemView *view)
{
    return view ? static_cast<Watcher *>(view->findChild<QObject *>(QLatin1String(watcherName),
                                                                     Qt::FindDirectChildrenOnly))
                : nullptr;
}

} // namespace

namespace UserPick {

void setCurrentRowQuietly(QAbstractItemView *view, int row)
{
    QItemSelectionModel *selection = view ? view->selectionModel() : nullptr;
    if (!selection || !view->model())
        return;
    const QModelIndex current = view->currentIndex();
    const QModelIndex index = view->model()->index(row, current.isValid() ? current.column() : 0);
    {
        const QSignalBlocker quiet(selection);
        // Through the view, not the selection model: the view then counts a
        // current index as set and its focus-in leaves it alone, none too.
        view->setCurrentIndex(index);
        if (!index.isValid())
            selection->clearSelection();
    }
    view->viewport()->update();
    if (Watcher *watcher = watcherOf(view))
        watcher->code = index.isValid() ? watcher->codeAtRow(row) : QString();
}

bool keepCurrent(QAbstractItemView *view, const QString &code, const CodeAtRow &codeAtRow)
{
    int row = -1;
    if (view && view->model() && !code.isEmpty()) {
        const int rows = view->model()->rowCount();
        for (int r = 0; r < rows && row < 0; ++r)
            if (codeAtRow(r) == code)
                row = r;
    }
    setCurrentRowQuietly(view, row);
    return row >= 0;
}

void watch(QAbstractItemView *view, CodeAtRow codeAtRow, ClickOnCurrent click)
{
    QAbstractItemModel *model = view ? view->model() : nullptr;
    Q_ASSERT(model && view->selectionModel());
    if (!model || !view->selectionModel() || watcherOf(view))
        return;
    auto *watcher = new Watcher(view, std::move(codeAtRow));
    view->installEventFilter(watcher);
    if (click == ClickOnCurrent::PicksAgain) {
        view->viewport()->installEventFilter(watcher);
        QObject::connect(view, &QAbstractItemView::clicked, watcher,
                         [watcher](const QModelIndex &index) { watcher->clicked(index); });
    }
    watcher->remember(view->currentIndex());
    QObject::connect(view->selectionModel(), &QItemSelectionModel::currentChanged, watcher,
                     [watcher](const QModelIndex &current) { watcher->remember(current); });
    // After the view's and the selection model's own handlers, which were
    // connected when the model was set.
    QObject::connect(model, &QAbstractItemModel::modelReset, watcher, [watcher] { watcher->restore(); });
    QObject::connect(model, &QAbstractItemModel::layoutChanged, watcher, [watcher] { watcher->restore(); });
}

QString keptCode(const QAbstractItemView *view)
{
    const Watcher *watcher = watcherOf(view);
    return watcher ? watcher->code : QString();
}

} // namespace UserPick
