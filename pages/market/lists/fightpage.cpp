/*
 * Shows four stock tables filled from shared lists and lets the user arm stocks for an automatic
 * buy. Selectors choose the lists of the two left tables; the right ones show the removed and the
 * reversal list. A refill hands a model its rows and then puts the stock shown before back as
 * current without announcing it, so only a row the user picks sends its code out. Boxes and keys
 * write marks on the shared Stock records. Where both locks are held, stockTableLock is taken
 * before fightListsMutex; new code must keep that order.
 */
#include "fightpage.h"

#include "clickonly.h"
#include "datafile.h"
#include "fightalertdialog.h"
#include "fightmodel.h"
#include "marketdelegates.h"
#include "marketstate.h"
#include "rowfit.h"
#include "markettables.h"
#include "stocktable.h"
#include "strengthlist.h"
#include "tablesort.h"
#include "tablestyle.h"
#include "tdxblockfile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMutexLocker>
#include <QReadLocker>
#include <QSet>
#include <QSignalBlocker>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>
#include <QWriteLocker>

#include <algorithm>

const QString fightPageObjectName = QStringLiteral("marketFightPage");
// Holds pointers to entries of stockMap and owns none of them, so they are good only while those
// entries stay in the map.
StockPtrList reservePool;

namespace {

// The order of the items is a contract: 0, 1 and 2 are the indexes listOfChoice switches on, the
// source handed to the model, and the 2 tested all over this page for the reserve pool.
QComboBox *makeSelector(QWidget *parent)
{
    auto *box = new QComboBox(parent);
    useListPopup(box, 12);
    for (const QString &text : {QStringLiteral("顺势而为"), QStringLiteral("一剑封喉"), QStringLiteral("备标池")})
        box->addItem(QIcon(), text);
    box->setFixedHeight(marketPx(20));
    // A squeezed row would cut "顺势而为" to its first characters.
    RowFit::comboBoxHoldsItems(box, 0);
    return box;
}

QCheckBox *makeTipCheck(const QString &text, const QString &tip, QWidget *parent)
{
    QCheckBox *box = makeSurfaceCheck(text, parent);
    box->setToolTip(tip);
    return box;
}

// Leaves a line in the log when a key or box finds no current stock, since otherwise nothing would
// tell why the action had no effect.
void noTarget(const char *what)
{
    qInfo().noquote() << QStringLiteral("买点监控：%1没有选中的股票，未执行").arg(QString::fromUtf8(what));
}

} // namespace

FightPage::FightPage(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(fightPageObjectName);
    setStyleSheet(QStringLiteral("QComboBox QAbstractItemView::item{padding: 2px;}"));
    lowerSelector = makeSelector(this);
    upperSelector = makeSelector(this);
    // Set before makeTable reads the indexes and before the selectors are connected, so each model
    // starts with the right source and no slot runs on a half-built page.
    upperSelector->setCurrentIndex(2);
    lowerSelector->setCurrentIndex(0);

    // Takes the members by reference and fills them in. kind numbers the tables 1 to 4; listKind
    // is a selector index of 0 to 2, or 3 for the reversal and 4 for the removed list.
    const auto makeTable = [this](FightModel *&model, QTableView *&view, int kind, int listKind) {
        model = new FightModel(this);
        model->setTableId(kind);
        model->setSource(listKind);
        view = new QTableView(this);
        applyStockTableStyle(view, 14);
        view->setModel(model);
        view->setItemDelegate(new FightTableDelegate(view));
        int column = 0;
        for (int w : {28, 85, 75, 90, 58, 72, 72})
            view->setColumnWidth(column++, marketPx(w));
    };
    makeTable(upperLeftModel, upperLeftView, 1, upperSelector->currentIndex());
    makeTable(upperRightModel, upperRightView, 2, 4);
    makeTable(lowerRightModel, lowerRightView, 3, 3);
    makeTable(lowerLeftModel, lowerLeftView, 4, lowerSelector->currentIndex());
    // The pool has to be read before the rows are set, because the upper selector starts on it.
    loadReservePool();
    setLeftRows(upperLeftModel, upperSelector->currentIndex());
    setLeftRows(lowerLeftModel, lowerSelector->currentIndex());

    lowerRightNameLabel = makeModelLabel(QString(), this);
    upperLeftNameLabel = makeModelLabel(QString(), this);
    // This label alone takes markup, as onUpperLeftRowChanged sets the model text in bold and red.
    // Whatever goes into it from the data has to be escaped there.
    upperLeftNameLabel->setTextFormat(Qt::RichText);
    spareLabel = makeModelLabel(QString(), this);
    lowerLeftNameLabel = makeModelLabel(QString(), this);
    eventLine = new QLabel(this);
    // Stock names as the data gives them: text, never markup.
    for (QLabel *label : {lowerRightNameLabel, lowerLeftNameLabel, eventLine})
        label->setTextFormat(Qt::PlainText);
    upperExecuteBox = makeSurfaceCheck(QStringLiteral("执行"), this);
    longShadowBox = makeSurfaceCheck(QStringLiteral("长上影"), this);
    lowerExecuteBox = makeSurfaceCheck(QStringLiteral("执行"), this);
    reversalBox = makeTipCheck(
        QStringLiteral("峰回路转"),
        QStringLiteral("龙头必经之路！强浪1首次分歧务必高度重视，当节点，热点配合时，一跃成龙！\n"
                       " 可设置猛攻时限、强浪1高度限制，攻7%以上快砸就出现在这里，注意浪2结束的反包！"),
        this);
    marketFilterBox = makeTipCheck(
        QStringLiteral("过滤市场"),
        QStringLiteral("用底部单选按钮来进行市场来过滤，这样更专注，比如仅创业板/主板/全部"), this);
    stopFallBox = makeTipCheck(QStringLiteral("止跌模型"), QStringLiteral("使用止跌6模型来确认分时浪1"), this);
    // They arm an automatic buy of a table's current stock: a click or the
    // table's own keys (End, Space) arm them, never a Tab and a Space meant
    // for another control.
    for (QCheckBox *box : {upperExecuteBox, lowerExecuteBox, reversalBox})
        ClickOnly::make(box);

    auto *upperControls = new QHBoxLayout;
    upperControls->addWidget(upperExecuteBox);
    upperControls->addWidget(upperSelector);
    upperControls->addWidget(upperLeftNameLabel);
    upperControls->addStretch(1);
    upperControls->addWidget(longShadowBox);
    auto *upperTables = new QHBoxLayout;
    upperTables->addWidget(upperLeftView);
    upperTables->addWidget(upperRightView);
    // The lower row: a page too narrow for one line moves the filters, then
    // the reversal check, to a second line rather than squeezing a text.
    auto *lowerBar = new QWidget(this);
    lowerBar->setObjectName(QStringLiteral("fightLowerBar"));
    const QList<QBoxLayout *> lowerRow = RowFit::lineStack(lowerBar, 2);
    lowerBar->layout()->setContentsMargins(0, 0, 0, 0);
    for (QBoxLayout *line : lowerRow)
        line->addStretch(1);
    QBoxLayout *lowerControls = lowerRow.first();
    // Each line already ends in a stretch, so inserting at count minus one puts these widgets
    // before it, on the left, in the order listed.
    for (QWidget *w : {static_cast<QWidget *>(lowerExecuteBox), static_cast<QWidget *>(lowerSelector),
                       static_cast<QWidget *>(lowerLeftNameLabel), static_cast<QWidget *>(eventLine)})
        lowerControls->insertWidget(lowerControls->count() - 1, w);
    const QList<QList<QWidget *>> lowerGroups{{marketFilterBox, stopFallBox},
                                              {spareLabel, lowerRightNameLabel, reversalBox}};
    // These are added behind the stretch and so sit on the right. The same groups go to
    // wrapGroups, which has to know what may move to the second line.
    for (const QList<QWidget *> &group : lowerGroups) {
        for (QWidget *w : group)
            lowerControls->addWidget(w);
    }
    RowFit::wrapGroups(lowerBar, lowerRow, lowerGroups);
    auto *lowerTables = new QHBoxLayout;
    lowerTables->addWidget(lowerLeftView);
    lowerTables->addWidget(lowerRightView);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(upperControls);
    layout->addLayout(upperTables, 1);
    layout->addWidget(lowerBar);
    layout->addLayout(lowerTables, 1);

    // Only the lower tables have keys of their own; the upper ones are left to the view's normal
    // key handling.
    lowerLeftView->installEventFilter(this);
    lowerRightView->installEventFilter(this);

    // stateChanged also fires when code changes a box. That is why every place that merely shows a
    // mark blocks the box's signals first: otherwise the handler would write the mark back to a
    // stock.
    connect(reversalBox, &QCheckBox::stateChanged, this, [this](int state) { onReversalArmToggled(state != 0); });
    connect(lowerExecuteBox, &QCheckBox::stateChanged, this, [this](int state) { onExecuteArmToggled(state != 0); });
    connect(upperExecuteBox, &QCheckBox::stateChanged, this,
            [this](int state) { onUpperExecuteArmToggled(state != 0); });
    connect(marketFilterBox, &QCheckBox::stateChanged, this,
            [this](int state) { onMarketFilterToggled(state != 0); });
    connect(stopFallBox, &QCheckBox::stateChanged, this, [this](int state) { onStopFallFilterToggled(state != 0); });
    connect(lowerSelector, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &FightPage::showLowerListChoice);
    connect(upperSelector, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &FightPage::showUpperListChoice);
    // The shared list itself is passed by reference, so the sort reorders it and not just the rows
    // on show.
    connect(upperRightView->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this, [this](int column) {
        sortByHeader(fightRemovedList, upperRightModel, upperRightView, column);
    });
    connect(lowerRightView->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this, [this](int column) {
        sortByHeader(fightReversalList, lowerRightModel, lowerRightView, column);
    });
    watchStockTable(upperLeftView, upperLeftModel);
    watchStockTable(upperRightView, upperRightModel);
    watchStockTable(lowerRightView, lowerRightModel);
    watchStockTable(lowerLeftView, lowerLeftModel);
    connect(upperLeftView, &QTableView::doubleClicked, this, &FightPage::showAlertDialog);
    // setModel gives a view a new selection model, so this connection and the three below have to
    // follow makeTable.
    connect(upperLeftView->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &FightPage::onUpperLeftRowChanged);
    connect(upperRightView->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &FightPage::onUpperRightRowChanged);
    connect(lowerRightView->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &FightPage::onLowerRightRowChanged);
    connect(lowerLeftView->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &FightPage::onLowerLeftRowChanged);
    repolishChecks();
}

void FightPage::repolishChecks()
{
    for (QCheckBox *box :
         {upperExecuteBox, longShadowBox, lowerExecuteBox, reversalBox, marketFilterBox, stopFallBox}) {
        // Unpolishing and polishing again makes the style work out the box's look afresh; update
        // alone would only repaint it with the look it has.
        box->style()->unpolish(box);
        box->style()->polish(box);
        box->update();
    }
}

// --- lists ---------------------------------------------------------------------

StockPtrList FightPage::listOfChoice(int index)
{
    switch (index) {
    case 0: {
        // The returned copy is made before the lock is released, so the caller gets a list of its
        // own and can fill a model from it without holding the mutex.
        QMutexLocker lock(&fightListsMutex);
        return fightTrendList;
    }
    case 1: {
        QMutexLocker lock(&fightListsMutex);
        return fightStrikeList;
    }
    case 2: return reservePool;
    // A selector without a choice has index -1 and gets no rows.
    default: return StockPtrList();
    }
}

void FightPage::setLeftRows(FightModel *model, int choice)
{
    model->setRows(listOfChoice(choice));
}

void FightPage::setListRows(FightModel *model, const StockPtrList &list)
{
    StockPtrList rows;
    {
        // The inner scope frees the mutex before the model is refilled, so nothing that runs on
        // the model's change finds it held.
        QMutexLocker lock(&fightListsMutex);
        rows = list;
    }
    model->setRows(std::move(rows));
}

void FightPage::showUpperListChoice(int index)
{
    // Choosing the pool reads the block again, so changes the user made to it elsewhere show up on
    // the next choice.
    if (index == 2)
        loadReservePool();
    refill(upperLeftView, [&] {
        // With index -1 the rows stay as they are and only the source is passed on.
        if (index >= 0 && index <= 2)
            setLeftRows(upperLeftModel, index);
        upperLeftModel->setSource(index);
    });
}

void FightPage::showLowerListChoice(int index)
{
    if (index == 2)
        loadReservePool();
    refill(lowerLeftView, [&] {
        if (index >= 0 && index <= 2)
            setLeftRows(lowerLeftModel, index);
        lowerLeftModel->setSource(index);
    });
}

void FightPage::loadReservePool()
{
    QStringList codes;
    // A block held by 通达信 is no empty pool: the pool shown and its
    // stocks' arming stay until a read gives the block whole.
    if (!readTdxBlockFile(QStringLiteral("bbc"), codes)) {
        qInfo().noquote() << QStringLiteral("备标池：通达信板块 bbc 未能读出，仍显示原来的备标池");
        dropHiddenArming();
        return;
    }
    StockPtrList pool;
    QReadLocker lock(&stockTableLock);
    for (const QString &code : codes) {
        // A code without an entry in the stock table has no Stock to point to and is left out of
        // the pool.
        const auto it = stockMap.find(code);
        if (it == stockMap.end())
            continue;
        Stock *s = &it->second;
        // Alerted stocks go to the front, the latest one first. A block of A, B, C, D with B and D
        // alerted becomes D, B, A, C: the alerted ones in reverse order, the rest in theirs.
        if (s->openVolAlerted || s->upperAlerted)
            pool.insert(pool.begin(), s);
        else
            pool.push_back(s);
    }
    // The read lock must go before dropHiddenArming, which takes the same lock for writing; a
    // QReadWriteLock cannot be upgraded, and the thread would wait for itself.
    lock.unlock();
    reservePool = std::move(pool);
    // A stock that left the block leaves its arming with it.
    dropHiddenArming();
}

void FightPage::dropHiddenArming()
{
    // Takes back arming that no table could show any more, so that no stock stays armed out of the
    // user's sight. Both locks are held throughout, so a stock cannot change lists between the
    // test and the clearing.
    QWriteLocker tableLock(&stockTableLock);
    QMutexLocker listLock(&fightListsMutex);
    const QSet<const Stock *> pool(reservePool.begin(), reservePool.end());
    // fightExecute1 is shown by either left table, whichever list is chosen there, so a stock
    // keeps it while it is in the pool or in one of the two signal lists. fightExecute2 depends on
    // the reversal list alone.
    QSet<const Stock *> execute = pool;
    for (const StockPtrList *list : {&fightTrendList, &fightStrikeList})
        execute.unite(QSet<const Stock *>(list->begin(), list->end()));
    const QSet<const Stock *> reversal(fightReversalList.begin(), fightReversalList.end());
    for (Stock *s : stockList) {
        if (s->fightExecute1 && !execute.contains(s))
            s->fightExecute1 = false;
        if (s->fightExecute2 && !reversal.contains(s))
            s->fightExecute2 = false;
        // These two permissions hold only for pool stocks; a stock in a signal list but not in the
        // pool loses both.
        if (!pool.contains(s))
            s->allowBuyOnVolume = s->allowBuyOnBreakDown = false;
    }
}

void FightPage::refill(QTableView *view, const std::function<void()> &fill)
{
    // Taken before the fill, because new rows can clear the current index and the stock could not
    // be found afterwards.
    Stock *shown = currentStock(view);
    fill();
    // While quiet is set, the row-changed slots ignore the move, so putting the stock back
    // announces nothing. If it is no longer in the list, its label and box are emptied; if no row
    // was current, there is nothing to forget.
    if (!restoreStockQuietly(view, modelOf(view), shown, quiet) && shown)
        forgetStock(view);
    showArming();
}

void FightPage::refreshTables()
{
    const auto refresh = [this](QTableView *view, const std::function<void()> &fill) { refill(view, fill); };
    refresh(upperLeftView, [this] {
        // On the pool the rows come from memory: going through showUpperListChoice would read the
        // block file again on each refresh.
        if (upperSelector->currentIndex() == 2)
            upperLeftModel->setRows(reservePool);
        else
            showUpperListChoice(upperSelector->currentIndex());
    });
    refresh(upperRightView, [this] { setListRows(upperRightModel, fightRemovedList); });
    refresh(lowerLeftView, [this] {
        if (lowerSelector->currentIndex() == 2)
            lowerLeftModel->setRows(reservePool);
        else
            showLowerListChoice(lowerSelector->currentIndex());
    });
    refresh(lowerRightView, [this] { setListRows(lowerRightModel, fightReversalList); });
}

void FightPage::refreshModelTables()
{
    // Unlike refreshTables this goes through the choice slots in every case, so a selector on the
    // pool has the block read again.
    showUpperListChoice(upperSelector->currentIndex());
    showLowerListChoice(lowerSelector->currentIndex());
}

// --- slots of the scanner and the trading page -----------------------------------

void FightPage::ClearKelvaneView()
{
    {
        // The two locks are taken one after the other in scopes of their own. Nesting them this
        // way round would reverse the order used elsewhere and could deadlock.
        QMutexLocker lock(&fightListsMutex);
        for (StockPtrList &list : fightLists)
            list.clear();
    }
    {
        QWriteLocker lock(&stockTableLock);
        for (Stock *s : stockList)
            s->dragonSignalRaised = false;
    }
    setListRows(lowerRightModel, fightReversalList);
    // All three models take the same list here; a left table whose selector stands on the pool
    // gets the pool's rows back further down.
    for (FightModel *model : {upperLeftModel, upperRightModel, lowerLeftModel})
        setListRows(model, fightRemovedList);
    // The reserve pool is the user's own block, not the day's signals; its
    // stocks keep their arming, the emptied lists' stocks lose theirs.
    loadReservePool();
    if (upperSelector->currentIndex() == 2)
        upperLeftModel->setRows(reservePool);
    if (lowerSelector->currentIndex() == 2)
        lowerLeftModel->setRows(reservePool);
    // The refills left no row current: no label names a stock.
    for (QTableView *view : {upperLeftView, lowerLeftView, lowerRightView})
        if (!view->currentIndex().isValid())
            forgetStock(view);
    showArming();
}

void FightPage::zbready(const QString &name, int kind)
{
    // Kinds 0, 1 and 3 write the event line, any other leaves its text alone. The refills below
    // run for every kind.
    switch (kind) {
    case 0:
        eventLine->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
        eventLine->setText(QStringLiteral("新增：%1 顺势而为").arg(name));
        break;
    case 1:
        eventLine->setStyleSheet(QStringLiteral("color: magenta; font-weight: bold;"));
        eventLine->setText(QStringLiteral("新增：%1 一剑封喉").arg(name));
        break;
    case 3:
        eventLine->setStyleSheet(QStringLiteral("color: darkgreen; font-weight: bold;"));
        eventLine->setText(QStringLiteral("移除：%1已经走弱").arg(name));
        break;
    default:
        break;
    }
    // A table on the pool is passed over, since a change of the signal lists does not alter its
    // rows.
    if (upperSelector->currentIndex() != 2)
        refill(upperLeftView, [this] { setLeftRows(upperLeftModel, upperSelector->currentIndex()); });
    if (lowerSelector->currentIndex() != 2)
        refill(lowerLeftView, [this] { setLeftRows(lowerLeftModel, lowerSelector->currentIndex()); });
}

void FightPage::fqready(const QString &name)
{
    Q_UNUSED(name)
    refill(lowerRightView, [this] { setListRows(lowerRightModel, fightReversalList); });
}

void FightPage::sortselfstock(int id)
{
    {
        QReadLocker lock(&stockTableLock);
        // The read lock covers the look at each stock's id. Its scope ends before the refill,
        // because showArming takes the same lock again.
        const auto it = std::find_if(reservePool.begin(), reservePool.end(), [id](const Stock *s) { return s->id == id; });
        if (it == reservePool.end())
            return;
        // Moves the one stock to the front and shifts those before it by one: A, B, C, D with C
        // found becomes C, A, B, D. The new order lasts until the block is next read.
        std::rotate(reservePool.begin(), it, it + 1);
    }
    // Shown at once where the pool is shown; another list stays as it is.
    if (upperSelector->currentIndex() == 2)
        refill(upperLeftView, [this] { upperLeftModel->setRows(reservePool); });
}

void FightPage::StopFallFound(Stock *stock)
{
    if (!stock)
        return;
    QWriteLocker tableLock(&stockTableLock);
    stock->dragonSignalRaised = true;
    QMutexLocker listLock(&fightListsMutex);
    // A stock reported twice is listed once. No table is refilled here; the stock appears with the
    // next refill of a table showing this list.
    if (std::find(fightTrendList.begin(), fightTrendList.end(), stock) == fightTrendList.end())
        fightTrendList.push_back(stock);
}

// --- rows made current -----------------------------------------------------------

FightModel *FightPage::modelOf(const QTableView *view) const
{
    if (view == upperLeftView)
        return upperLeftModel;
    if (view == upperRightView)
        return upperRightModel;
    if (view == lowerRightView)
        return lowerRightModel;
    // The last table is the default, so a view that is none of the four would get the lower left
    // model.
    return lowerLeftModel;
}

Stock *FightPage::currentStock(const QTableView *view) const
{
    return stockAtViewRow(modelOf(view), view->currentIndex());
}

void FightPage::forgetStock(const QTableView *view)
{
    // The upper right table has neither label nor box, so both pointers are null for it and the
    // call does nothing.
    QLabel *label = view == upperLeftView   ? upperLeftNameLabel
                    : view == lowerLeftView  ? lowerLeftNameLabel
                    : view == lowerRightView ? lowerRightNameLabel
                                             : nullptr;
    QCheckBox *box = view == upperLeftView   ? upperExecuteBox
                     : view == lowerLeftView  ? lowerExecuteBox
                     : view == lowerRightView ? reversalBox
                                              : nullptr;
    if (label)
        label->clear();
    if (box) {
        // Unchecking with signals on would run the arming handler, which writes to whatever stock
        // is current.
        const QSignalBlocker block(box);
        box->setChecked(false);
    }
}

void FightPage::announce(const QString &code)
{
    emit getconcept_industry(code);
    emit telltdx(code);
}

void FightPage::onUpperLeftRowChanged(const QModelIndex &current)
{
    // quiet is set while the code itself moves the current row; such a move is no pick and must
    // leave label, box and signals alone.
    Stock *s = quiet ? nullptr : stockAtViewRow(upperLeftModel, current);
    if (!s)
        return;
    QString code, name, mode;
    bool armed = false;
    {
        // The fields are copied under the lock, and the signals go out after it is released, so a
        // connected slot can take the table lock itself.
        QReadLocker lock(&stockTableLock);
        code = s->code;
        name = s->name;
        mode = s->fightmode;
        armed = s->fightExecute1;
    }
    {
        const QSignalBlocker block(upperExecuteBox);
        upperExecuteBox->setChecked(armed);
    }
    // The model text is the user's own: shown as text inside the markup.
    QString text = name.toHtmlEscaped();
    if (!mode.isEmpty())
        text += QStringLiteral(" <b>买点模型：</b><font color='red'>") + mode.toHtmlEscaped() + QStringLiteral("</font>");
    upperLeftNameLabel->setText(text);
    announce(code);
}

// Shared by both lower tables: armed is a pointer to the member to read, fightExecute1 on the left
// and fightExecute2 on the right. With picked false the label and box are set but nothing is
// announced.
void FightPage::showLowerStock(Stock *s, QCheckBox *box, bool Stock::*armed, QLabel *label, bool picked)
{
    QString code, name;
    bool on = false;
    {
        QReadLocker lock(&stockTableLock);
        code = s->code;
        name = s->name;
        on = s->*armed;
    }
    {
        const QSignalBlocker block(box);
        box->setChecked(on);
    }
    label->setText(name);
    if (picked)
        announce(code);
}

void FightPage::onLowerLeftRowChanged(const QModelIndex &current)
{
    if (Stock *s = quiet ? nullptr : stockAtViewRow(lowerLeftModel, current))
        showLowerStock(s, lowerExecuteBox, &Stock::fightExecute1, lowerLeftNameLabel);
}

void FightPage::onLowerRightRowChanged(const QModelIndex &current)
{
    if (Stock *s = quiet ? nullptr : stockAtViewRow(lowerRightModel, current))
        showLowerStock(s, reversalBox, &Stock::fightExecute2, lowerRightNameLabel);
}

void FightPage::onUpperRightRowChanged(const QModelIndex &current)
{
    // A removed stock has no label or box to update, so a pick here only announces its code.
    const QString code = quiet ? QString() : codeAtViewRow(upperRightModel, current);
    if (!code.isEmpty())
        announce(code);
}

// --- boxes -----------------------------------------------------------------------

// Boxes and keys act on the current row of their own table as it is now,
// never on a stock remembered from an earlier click: the lists refresh under
// the user, and the automatic buy reads these marks.
Stock *FightPage::armingTarget(QCheckBox *box, const QTableView *view, bool checked)
{
    Stock *s = currentStock(view);
    if (!s) {
        const QSignalBlocker block(box);
        // By the time the handler runs, the box has already changed. Without a stock it is turned
        // back, with signals blocked so that the handler does not run a second time.
        box->setChecked(!checked);
        noTarget(box == reversalBox ? "峰回路转" : "执行");
    }
    return s;
}

void FightPage::onReversalArmToggled(bool checked)
{
    if (Stock *s = armingTarget(reversalBox, lowerRightView, checked)) {
        QWriteLocker lock(&stockTableLock);
        s->fightExecute2 = checked;
    }
    // Runs after the write lock's scope has ended, as it takes the same lock for reading.
    showArming();
}

void FightPage::onExecuteArmToggled(bool checked)
{
    if (Stock *s = armingTarget(lowerExecuteBox, lowerLeftView, checked)) {
        QWriteLocker lock(&stockTableLock);
        s->fightExecute1 = checked;
    }
    // The same stock can be current in both left tables, and they share fightExecute1, so the
    // upper box has to follow a change made with the lower one.
    showArming();
}

void FightPage::onUpperExecuteArmToggled(bool checked)
{
    if (Stock *s = armingTarget(upperExecuteBox, upperLeftView, checked)) {
        QWriteLocker lock(&stockTableLock);
        s->fightExecute1 = checked;
    }
    showArming();
}

void FightPage::showArming()
{
    // Pairs each box with its table and the mark it shows. Marks live in the stocks; a box only
    // mirrors the current row and is cleared when there is none.
    const struct
    {
        QCheckBox *box;
        const QTableView *view;
        bool Stock::*mark;
    } boxes[] = {{upperExecuteBox, upperLeftView, &Stock::fightExecute1},
                 {lowerExecuteBox, lowerLeftView, &Stock::fightExecute1},
                 {reversalBox, lowerRightView, &Stock::fightExecute2}};
    for (const auto &b : boxes) {
        // Called from the constructor's first fills too.
        if (!b.box)
            continue;
        const Stock *s = currentStock(b.view);
        bool on = false;
        if (s) {
            QReadLocker lock(&stockTableLock);
            on = s->*b.mark;
        }
        const QSignalBlocker block(b.box);
        b.box->setChecked(on);
    }
}

void FightPage::onMarketFilterToggled(bool checked)
{
    fightMarketFilterOn = checked;
    refill(lowerLeftView, [this] { setLeftRows(lowerLeftModel, lowerSelector->currentIndex()); });
}

void FightPage::onStopFallFilterToggled(bool checked)
{
    fightStopFallFilterOn = checked;
    refill(lowerLeftView, [this] { setLeftRows(lowerLeftModel, lowerSelector->currentIndex()); });
}

void FightPage::sortByHeader(StockPtrList &list, FightModel *model, QTableView *view, int column)
{
    // The direction is decided before any lock is taken and handed to the sort, which orders the
    // shared list; a later refill therefore keeps the order.
    const bool ascending = toggleSharedSort(column);
    {
        // The table lock keeps the stocks' fields steady while they are compared, the mutex keeps
        // others off the list. Both must be free again for the refill, since setListRows locks the
        // same mutex.
        QReadLocker tableLock(&stockTableLock);
        QMutexLocker listLock(&fightListsMutex);
        sortFightStocksByColumn(list, column, ascending);
    }
    refill(view, [&] { setListRows(model, list); });
    view->viewport()->update();
}

// --- keys ------------------------------------------------------------------------

bool FightPage::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (watched == lowerLeftView)
            lowerLeftKey(key);
        else if (watched == lowerRightView)
            lowerRightKey(key);
    }
    // The key is acted on first and then still passed on, so the table's own handling of it
    // follows.
    return QWidget::eventFilter(watched, event);
}

void FightPage::toggleArming(QCheckBox *box)
{
    // The box's handler stores the new state on its table's current stock.
    box->setChecked(!box->isChecked());
}

void FightPage::lowerRightKey(int key)
{
    switch (key) {
    case Qt::Key_Delete: {
        // Looked up before the locks are taken, while the search below runs under them: the list
        // may have changed since the table was filled, and a stock no longer in it is not moved.
        Stock *current = currentStock(lowerRightView);
        if (!current) {
            noTarget("删除");
            return;
        }
        QWriteLocker tableLock(&stockTableLock);
        QMutexLocker listLock(&fightListsMutex);
        const auto it = std::find(fightReversalList.begin(), fightReversalList.end(), current);
        if (it == fightReversalList.end()) {
            noTarget("删除");
            return;
        }
        Stock *s = *it;
        fightReversalList.erase(it);
        fightRemovedList.push_back(s);
        // 移出 has no arming box: nothing would show or undo a mark left on.
        s->fightExecute1 = s->fightExecute2 = false;
        // Leaving the case block releases both locks. That has to happen before the refills below,
        // which take them again; only Delete gets that far, the other keys return.
        break;
    }
    case Qt::Key_Space:
    case Qt::Key_End:
        toggleArming(reversalBox);
        return;
    case Qt::Key_Left:
        lowerLeftView->setFocus();
        return;
    default:
        return;
    }
    // The stock is gone from the table: no row stays current, its label and
    // box are emptied.
    refill(upperRightView, [this] { setListRows(upperRightModel, fightRemovedList); });
    refill(lowerRightView, [this] { setListRows(lowerRightModel, fightReversalList); });
}

void FightPage::lowerLeftKey(int key)
{
    // End and Right work with every choice of the selector. The keys further down change a signal
    // list and are not open to the pool.
    if (key == Qt::Key_End) {
        toggleArming(lowerExecuteBox);
        return;
    }
    if (key == Qt::Key_Right) {
        lowerRightView->setFocus();
        return;
    }
    const int choice = lowerSelector->currentIndex();
    if (choice != 0 && choice != 1)
        return;
    // Other keys leave before the stock is looked up, so plain moving about in the table never
    // logs a missing target.
    if (key != Qt::Key_Delete && key != Qt::Key_Home && key != Qt::Key_Enter && key != Qt::Key_Space)
        return;
    Stock *current = currentStock(lowerLeftView);
    if (!current) {
        noTarget("按键");
        return;
    }
    StockPtrList &list = choice == 0 ? fightTrendList : fightStrikeList;
    // The table may show the list as it was a few seconds ago: the row the
    // cursor lands on is found from what the user saw (rowAfterListKey).
    const StockPtrList picture = shownStocks(lowerLeftModel);
    ListKeyMove move = ListKeyMove::None;
    StockPtrList rows;
    {
        QWriteLocker tableLock(&stockTableLock);
        QMutexLocker listLock(&fightListsMutex);
        // The search goes by pointer in the list as it is now, which may have lost the stock since
        // the table was filled.
        const auto it = std::find(list.begin(), list.end(), current);
        if (it == list.end()) {
            noTarget("按键");
            return;
        }
        Stock *s = *it;
        // Taken last, inside the other two, and held while monitorMark changes.
        QMutexLocker pinLock(&strengthListMutex);
        switch (key) {
        case Qt::Key_Delete:
            fightRemovedList.push_back(s);
            s->monitorMark = false;
            // 移出 has no arming box: nothing would show or undo a mark left on.
            s->fightExecute1 = s->fightExecute2 = false;
            list.erase(it);
            move = ListKeyMove::Remove;
            break;
        case Qt::Key_Space:
            s->monitorMark = false;
            s->fightExecute2 = false;
            // Sends the stock to the end and closes the gap: A, B, C, D with B current becomes A,
            // C, D, B.
            std::rotate(it, it + 1, list.end());
            move = ListKeyMove::ToEnd;
            break;
        default: // Home, keypad Enter
            s->monitorMark = true;
            // The opposite move, to the front: A, B, C, D with C current becomes C, A, B, D.
            std::rotate(list.begin(), it, it + 1);
            move = ListKeyMove::ToFront;
            break;
        }
        // Copied while the locks are still held, so the table shows exactly the list this key
        // produced.
        rows = list;
    }
    // Read before setRows, which can clear the current index.
    const int oldRow = lowerLeftView->currentIndex().row();
    lowerLeftModel->setRows(std::move(rows));
    const int row = rowAfterListKey(lowerLeftModel, picture, oldRow, move, true);
    // The cursor lands on the row found from what the user saw, and the label
    // and box show the stock now there; that stock moved under the cursor, the
    // user picked none, so nothing is sent.
    restoreRowQuietly(lowerLeftView, row, quiet);
    // A negative row means there is no row to land on, so label and box are emptied.
    if (row < 0)
        forgetStock(lowerLeftView);
    else if (Stock *s = currentStock(lowerLeftView))
        showLowerStock(s, lowerExecuteBox, &Stock::fightExecute1, lowerLeftNameLabel, false);
    showArming();
}

// --- alert dialog ----------------------------------------------------------------

FightAlertDialog *FightPage::alertDialogFor(const QModelIndex &index)
{
    // Alerts can be set on pool stocks only; with another list in the upper table a double click
    // opens nothing. The caller gets a new dialog and has to dispose of it.
    if (upperSelector->currentIndex() != 2)
        return nullptr;
    Stock *s = stockAtViewRow(upperLeftModel, index);
    return s ? new FightAlertDialog(s, stockSqlMng, this) : nullptr;
}

void FightPage::showAlertDialog(const QModelIndex &index)
{
    FightAlertDialog *dialog = alertDialogFor(index);
    if (!dialog)
        return;
    dialog->exec();
    // exec returns once the dialog is closed. Without this each dialog would stay alive as a child
    // of the page until the page itself goes.
    dialog->deleteLater();
}
