/*
 * Builds a tab of four stock tables, each showing the list of the model picked in its combo,
 * beside a column with bounds, filters, day buttons and a ladder board filled from limitupRows. A
 * combo change takes one of two ways: on the live day a signal asks for the list and
 * updatemodelwin shows the answer, on a past day DataFile::readPoolFile reads it and the slot is
 * refilled at once. Either way the table gets a copy of its list in modelWindowStocks, taken under
 * modelWindowStocksMutex. Slots count from 1 and the arrays from 0, hence slot - 1. The combos
 * start empty, so restoreSelectedModels must run before they offer a choice.
 */
#include "modelviewmodel.h"

#include "datafile.h"
#include "globals.h"
#include "limituprow.h"
#include "limituprowmodel.h"
#include "marketdelegates.h"
#include "markettables.h"
#include "modellist.h"
#include "modelmodel.h"
#include "prompts.h"
#include "rowfit.h"
#include "stocktable.h"
#include "tablesort.h"
#include "tablestyle.h"
#include "toplist.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMutexLocker>
#include <QPushButton>
#include <QReadLocker>
#include <QSettings>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Four combo indexes joined by commas, slot 1 first, such as "2,0,5,1": written by
// saveSelectedModels, split again by restoreSelectedModels.
const QString selectedModelKey = QStringLiteral("Custom/selectedmodel");

QComboBox *makeListCombo(QWidget *parent, int pixelSize)
{
    auto *box = new QComboBox(parent);
    useListPopup(box, pixelSize);
    return box;
}

// No range is set, so QSpinBox's default of 0 to 99 applies: a stored 120 would show as 99, a
// negative value as 0.
QSpinBox *makeBoundSpin(QWidget *parent)
{
    auto *spin = new QSpinBox(parent);
    spin->setFixedSize(marketPx(45), marketPx(20));
    // The styled padding and arrows leave too little of a fixed width for
    // two digits in a larger font.
    RowFit::fixedWidthFromText(spin, [spin] { return std::max(marketPx(45), spin->sizeHint().width()); });
    return spin;
}

// The boxes beside the lists: they ask for their full width, and give
// way down to what their rows need whole when the tab is narrow.
class SideColumn : public QWidget
{
public:
    SideColumn(int wide, QWidget *parent)
        : QWidget(parent)
        , wide(wide)
    {
    }

    // Takes the larger of the two widths: with wide at 260, contents asking for 240 still get 260,
    // and contents asking for 300 keep their 300.
    QSize sizeHint() const override
    {
        QSize hint = QWidget::sizeHint();
        hint.setWidth(std::max(hint.width(), wide));
        return hint;
    }

private:
    int wide;
};

// The returned list is built before the locker is destroyed, so the whole copy happens under the
// mutex and the caller can use it without holding anything. The slot must be 1 to 4; it is not
// checked here.
StockPtrList slotCopy(int slot)
{
    QMutexLocker lock(&modelWindowStocksMutex);
    return modelWindowStocks[size_t(slot - 1)];
}

// Gives 0 when there are no settings, the key is absent or its text is not a whole number, so
// callers need no check of their own.
int settingInt(const QString &key)
{
    return tradeSettings ? tradeSettings->value(key, 0).toInt() : 0;
}

} // namespace

// The order matters. buildUi sets the saved values while nothing is connected, so loading them
// triggers no handler and writes nothing back; connectSignals then needs the models already set,
// because it connects to each view's selection model.
ModelViewModel::ModelViewModel(QWidget *parent)
    : QWidget(parent)
{
    buildUi();
    connectSignals();
    applyTheme();
}

void ModelViewModel::styleModelTable(QTableView *view)
{
    QFont font = view->horizontalHeader()->font();
    font.setBold(true);
    // QFont accepts only pixel sizes above zero, so a scale small enough to round to 0 still gives
    // 1.
    font.setPixelSize(std::max(1, marketPx(12)));
    view->horizontalHeader()->setFont(font);
    // This hides the arrow only: a click on a header still emits sortIndicatorChanged, which the
    // sort handlers listen to.
    view->horizontalHeader()->setSortIndicatorShown(false);
    view->verticalHeader()->setDefaultSectionSize(marketPx(21));
    view->verticalHeader()->setMinimumSectionSize(marketPx(21));
    view->horizontalHeader()->setFixedHeight(marketPx(25));
    view->setAlternatingRowColors(true);
    view->setShowGrid(false);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->verticalHeader()->hide();
    view->setCornerButtonEnabled(false);
    view->setFrameShape(QFrame::NoFrame);
}

// Call it after setModel, since the header ignores a width for a column it does not have yet. The
// six columns take 343 units together, each scaled on its own by marketPx.
void ModelViewModel::setModelTableColumnWidths(QTableView *view)
{
    int column = 0;
    for (int w : {25, 72, 58, 58, 60, 70})
        view->setColumnWidth(column++, marketPx(w));
}

// Lines under host, left aligned: the row is the first, the lines a
// narrow row's groups move to the others.
QList<QBoxLayout *> ModelViewModel::lineStack(QWidget *host, int lineCount)
{
    const QList<QBoxLayout *> lines = RowFit::lineStack(host, lineCount);
    for (QBoxLayout *line : lines)
        line->setAlignment(Qt::AlignLeft);
    return lines;
}

void ModelViewModel::buildUi()
{
    auto *columns = new QHBoxLayout(this);
    QVBoxLayout *slotColumns[2] = {new QVBoxLayout, new QVBoxLayout};
    for (int n = 0; n < 4; ++n) {
        countLabels[size_t(n)] = makeModelLabel(QStringLiteral("上次选出：0个"), this);
        modelCombos[size_t(n)] = makeListCombo(this, 0);
        modelCombos[size_t(n)]->setFixedSize(marketPx(120), marketPx(20));
        models[size_t(n)] = new ModelModel(this);
        auto *view = new QTableView(this);
        styleModelTable(view);
        view->setModel(models[size_t(n)]);
        view->setItemDelegate(new ModelPageTableDelegate(view));
        setModelTableColumnWidths(view);
        modelTables[size_t(n)] = view;
        // A slot too narrow for the count and the model side by side puts
        // the model under the count.
        auto *headRow = new QWidget(this);
        headRow->setObjectName(QStringLiteral("ladderSlotHead%1").arg(n + 1));
        const QList<QBoxLayout *> head = lineStack(headRow, 2);
        // The widget has no layout until lineStack gives it one, so the margins can only be set
        // after that call. The same holds for config and typeHost further down.
        headRow->layout()->setContentsMargins(0, 0, 0, 0);
        head.first()->addWidget(countLabels[size_t(n)]);
        head.first()->addWidget(modelCombos[size_t(n)]);
        RowFit::wrapGroups(headRow, head, {{modelCombos[size_t(n)]}});
        // Slot 1 above slot 3, slot 2 above slot 4.
        QVBoxLayout *column = slotColumns[n % 2];
        column->addWidget(headRow);
        column->addWidget(view, 1);
    }

    auto *config = new QGroupBox(QStringLiteral("配置"), this);
    config->setObjectName(QStringLiteral("ladderConfig"));
    config->setMaximumWidth(marketPx(260));
    auto *rangeLabel = makeModelLabel(QStringLiteral("涨幅："), config);
    upperSpin = makeBoundSpin(config);
    lowerSpin = makeBoundSpin(config);
    limitBox = makeSurfaceCheck(QStringLiteral("限制"), config);
    energyBox = makeSurfaceCheck(QStringLiteral("能量中心"), config);
    strongBox = makeSurfaceCheck(QStringLiteral("强势股"), config);
    noLimitUpBox = makeSurfaceCheck(QStringLiteral("过滤涨停"), config);
    prevDayButton = new QPushButton(QStringLiteral("《"), config);
    prevDayButton->setObjectName(QStringLiteral("redbutton"));
    prevDayButton->setMaximumSize(marketPx(25), marketPx(25));
    ladderDateEdit = new QDateEdit(config);
    ladderDateEdit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    ladderDateEdit->setFixedHeight(marketPx(25));
    // The styled padding and arrows need more than a fixed width gives
    // the date in a larger font.
    RowFit::fixedWidthFromText(ladderDateEdit, [edit = ladderDateEdit] {
        return std::max(marketPx(112), edit->sizeHint().width());
    });
    nextDayButton = new QPushButton(QStringLiteral("》"), config);
    nextDayButton->setObjectName(QStringLiteral("redbutton"));
    nextDayButton->setMaximumSize(marketPx(25), marketPx(25));
    // The skins pad buttons for words; these two hold one sign in 25 pixels.
    for (QPushButton *step : {prevDayButton, nextDayButton})
        step->setStyleSheet(QStringLiteral("QPushButton{padding:0px;}"));
    todayButton = new QPushButton(QStringLiteral("今天"), config);
    todayButton->setObjectName(QStringLiteral("primaryButton"));
    todayButton->setMaximumSize(marketPx(80), marketPx(25));
    todayButton->setToolTip(QStringLiteral("通达信日期定位及历史模型切换到今天，\n可重载备标池!"));
    for (QPushButton *button : {prevDayButton, nextDayButton, todayButton})
        RowFit::pushButtonHoldsText(button);
    // The box's rows flow: what does not fit the box's width starts the
    // next line, so no text is squeezed.
    const QList<QBoxLayout *> configLines = lineStack(config, 9);
    // Nine lines cover the narrowest case: the label and the upper bound stay on the first, and
    // each of the eight groups below may need a line of its own. A ninth group would need a tenth
    // line.
    configLines.first()->addWidget(rangeLabel);
    configLines.first()->addWidget(upperSpin);
    // At the narrowest the bounds and the day stepper part too, rather
    // than cut a text.
    const QList<QList<QWidget *>> configGroups{{lowerSpin},
                                               {limitBox},
                                               {energyBox},
                                               {strongBox},
                                               {noLimitUpBox},
                                               {prevDayButton, ladderDateEdit},
                                               {nextDayButton},
                                               {todayButton}};
    // All the groups start on the first line, in the order in which they are listed; wrapGroups
    // then gets the same list to know which widgets have to move together.
    for (const QList<QWidget *> &group : configGroups) {
        for (QWidget *w : group)
            configLines.first()->addWidget(w);
    }
    // Boxes padded less than the style's default keep the day stepper on
    // one line at the window's default size.
    const int boxEdge = marketPx(6);
    config->layout()->setContentsMargins(boxEdge, boxEdge, boxEdge, boxEdge);
    RowFit::wrapGroups(config, configLines, configGroups);

    auto *sentiment = new QGroupBox(QStringLiteral("市场情绪"), this);
    sentiment->setMaximumWidth(marketPx(260));
    sourceBox = makeListCombo(sentiment, marketPx(12));
    QFont comboFont = sourceBox->font();
    comboFont.setPixelSize(std::max(1, marketPx(12)));
    sourceBox->setFont(comboFont);
    sourceBox->setFixedHeight(marketPx(20));
    sourceBox->setStyleSheet(QStringLiteral("QComboBox QAbstractItemView::item{padding: 2px;}"));
    // The index is what showtoplist carries, 0 for the first entry and 1 for the second, so
    // changing the order here changes what the receiver is asked for.
    sourceBox->addItems({QStringLiteral("人气高标梯队"), QStringLiteral("实际连板梯队")});
    sourceBox->setCurrentIndex(0);
    RowFit::comboBoxHoldsItems(sourceBox, marketPx(120));
    boardSpin = makeBoundSpin(sentiment);
    toplistModel = new Toplist(this);
    toplistView = new QTableView(sentiment);
    applyStockTableStyle(toplistView, 12);
    toplistView->setModel(toplistModel);
    toplistView->setItemDelegate(new ModelPageTableDelegate(toplistView));
    // The concept takes what the box leaves beside the other three, so all
    // four columns show side by side.
    RowFit::refitOn(toplistView, [view = toplistView] {
        // The first three widths are fixed and room is what they leave of the viewport. At a scale
        // of one they take 32 + 68 + 56 = 156, so a viewport of 200 leaves 44.
        const int widths[] = {marketPx(32), marketPx(68), marketPx(56), marketPx(68)};
        const int room = view->viewport()->width() - widths[0] - widths[1] - widths[2];
        for (int column = 0; column < 3; ++column) {
            // Widths are set only where they differ, so a refit that changes nothing leaves the
            // header alone.
            if (view->columnWidth(column) != widths[column])
                view->setColumnWidth(column, widths[column]);
        }
        // The last column is kept between 28 and 68 units: a room of 44 is used as it is, a room
        // of 104 is cut to 68, and a room of 14 is raised to 28, at which point the columns are
        // wider than the viewport.
        const int last = std::max(marketPx(28), std::min(widths[3], room));
        if (view->columnWidth(3) != last)
            view->setColumnWidth(3, last);
    });
    auto *sentimentLayout = new QVBoxLayout(sentiment);
    sentimentLayout->setContentsMargins(boxEdge, boxEdge, boxEdge, boxEdge);
    // Too narrow for the type, its choice and the board count side by
    // side, the count and then the choice go to lines of their own.
    auto *typeHost = new QWidget(sentiment);
    typeHost->setObjectName(QStringLiteral("ladderTypeRow"));
    const QList<QBoxLayout *> typeLines = lineStack(typeHost, 3);
    typeHost->layout()->setContentsMargins(0, 0, 0, 0);
    typeLines.first()->addWidget(makeModelLabel(QStringLiteral("类型："), sentiment));
    typeLines.first()->addWidget(sourceBox);
    typeLines.first()->addWidget(boardSpin);
    // Three lines are enough here: the label keeps the first, and the choice and the count can
    // each drop to one of their own.
    RowFit::wrapGroups(typeHost, typeLines, {{sourceBox}, {boardSpin}});
    sentimentLayout->addWidget(typeHost);
    sentimentLayout->addWidget(toplistView, 1);

    auto *side = new SideColumn(marketPx(260), this);
    auto *sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(0, 0, 0, 0);
    sideLayout->addWidget(config);
    sideLayout->addWidget(sentiment, 1);
    // The tab's frame already parts it from the page: thin margins leave
    // the lists their room at the window's default size.
    const int edge = marketPx(4);
    columns->setContentsMargins(edge, edge, edge, edge);
    columns->addLayout(slotColumns[0], 1);
    columns->addLayout(slotColumns[1], 1);
    columns->addWidget(side);

    // From here on saved values go into the controls. This has to stay ahead of connectSignals, or
    // loading the board count would run its handler and could store it again.
    upperSpin->setValue(settingInt(QStringLiteral("Custom/limitinc")));
    lowerSpin->setValue(settingInt(QStringLiteral("Custom/downinc")));
    ladderMinBoards = settingInt(QStringLiteral("Custom/boardmax"));
    boardSpin->setValue(ladderMinBoards);
    // No setting is read for the four filters: they start off in all four models and are switched
    // by setFilter.
    for (ModelModel *model : models)
        model->filterIncRange = model->filterTopIndustry = model->filterAboveLine = model->filterNotLimitUp = false;
}

void ModelViewModel::connectSignals()
{
    // currentIndexChanged does not say which combo sent it, so each combo gets a handler of its
    // own that adds the slot number. The array must stay in slot order.
    void (ModelViewModel::*handlers[4])(int) = {
        &ModelViewModel::onComboBox1IndexChanged, &ModelViewModel::onComboBox2IndexChanged,
        &ModelViewModel::onComboBox3IndexChanged, &ModelViewModel::onComboBox4IndexChanged};
    for (int n = 0; n < 4; ++n) {
        // A fresh constant for each pass, captured by value, so that each lambda keeps its own
        // slot number after the loop has moved on.
        const int slot = n + 1;
        connect(modelCombos[size_t(n)], QOverload<int>::of(&QComboBox::currentIndexChanged), this, handlers[n]);
        QTableView *view = modelTables[size_t(n)];
        watchStockTable(view, models[size_t(n)]);
        // The selection model belongs to the model set in buildUi. Calling setModel on the view
        // again would install a new one, and this connection would no longer hear of row changes.
        connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this,
                [this, slot](const QModelIndex &current) { onModelRowChanged(slot, current); });
        // The signal's sort order is dropped on purpose of the lambda's signature: the direction
        // comes from toggleSharedSort, not from this header.
        connect(view->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this,
                [this, slot](int column) { sortModelStocksByColumn(slot, column); });
    }
    watchStockTable(toplistView, toplistModel);
    connect(toplistView->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &ModelViewModel::onLadderRowChanged);
    connect(toplistView->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this,
            [this](int column) { sortLadderRowsByColumn(column); });
    connect(upperSpin, QOverload<int>::of(&QSpinBox::valueChanged), this, [](int v) { limitIncPercent = v; });
    connect(lowerSpin, QOverload<int>::of(&QSpinBox::valueChanged), this, [](int v) { downIncPercent = v; });
    connect(boardSpin, QOverload<int>::of(&QSpinBox::valueChanged), this, [this](int v) {
        ladderMinBoards = v;
        if (limitupRows.empty())
            return;
        setLadderRows();
        if (tradeSettings)
            tradeSettings->setValue(QStringLiteral("Custom/boardmax"), QString::number(v));
    });
    // The numbers given out here are the cases of setFilter: limitBox is 0, energyBox 1, strongBox
    // 2 and noLimitUpBox 3. Reordering this list without the switch would tie boxes to the wrong
    // filters.
    int which = 0;
    for (QCheckBox *box : {limitBox, energyBox, strongBox, noLimitUpBox}) {
        connect(box, &QCheckBox::toggled, this, [this, which](bool on) { setFilter(which, on); });
        ++which;
    }
    // The argument tells the three buttons apart: 0 for the previous day, 1 for the next, 2 for
    // today. The tab changes no date itself here; it leaves that to the receiver.
    connect(prevDayButton, &QPushButton::clicked, this, [this] { emit showhistrymodel(0); });
    connect(nextDayButton, &QPushButton::clicked, this, [this] { emit showhistrymodel(1); });
    connect(todayButton, &QPushButton::clicked, this, [this] { emit showhistrymodel(2); });
    connect(sourceBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int index) { emit showtoplist(index); });
}

// --- combos ----------------------------------------------------------------------

bool ModelViewModel::isLive() const
{
    // An empty shownDate counts as live too, so the tab asks for current lists until a day has
    // been set.
    return shownDate.isEmpty() || shownDate == currentDataDate.value();
}

// Rebuilds the combos from modelList and puts the choices back. The first fill takes the saved
// indexes; a later one looks for the model names shown before, because a model may have changed
// its position. Each slot's list is then loaded through onComboIndexChanged.
void ModelViewModel::restoreSelectedModels()
{
    // The names have to be read before the combos are cleared below. A single combo with entries
    // is enough to make this a refill, which leaves the saved setting unread.
    std::array<QString, 4> previous;
    bool refill = false;
    for (size_t n = 0; n < 4; ++n) {
        refill = refill || modelCombos[n]->count() > 0;
        previous[n] = modelCombos[n]->currentText();
    }
    assignModelKeys();
    std::array<int, 4> chosen{};
    for (size_t n = 0; n < 4; ++n) {
        const QSignalBlocker block(modelCombos[n]);
        modelCombos[n]->clear();
    }
    for (const ModelGroup &group : modelList) {
        // A group for a window outside 1 to 4 has no combo here and is skipped. Two groups for the
        // same window would both add their entries to its combo.
        if (group.window < 1 || group.window > 4)
            continue;
        QComboBox *combo = modelCombos[size_t(group.window - 1)];
        // The first item added to an empty combo becomes current and emits currentIndexChanged(0).
        // Unblocked, that would load entry 0 and record it as the slot's choice before the real
        // one is restored.
        const QSignalBlocker block(combo);
        for (const ModelEntry &entry : group.entries)
            combo->addItem(entry.name);
    }
    if (refill) {
        // findText gives -1 for a name that is gone, which becomes 0, the first entry.
        for (size_t n = 0; n < 4; ++n)
            chosen[n] = std::max(0, modelCombos[n]->findText(previous[n]));
    } else {
        const QString saved = tradeSettings ? tradeSettings->value(selectedModelKey).toString() : QString();
        savedSelection = saved.split(QLatin1Char(','));
        // Missing or unreadable parts count as 0: a saved "2,x" gives 2, 0, 0, 0, since value()
        // returns an empty string past the end of the list and toInt() gives 0 for text that is no
        // number.
        for (size_t n = 0; n < 4; ++n)
            chosen[n] = savedSelection.value(int(n)).toInt(nullptr, 10);
    }
    for (size_t n = 0; n < 4; ++n) {
        QComboBox *combo = modelCombos[n];
        // An index the combo no longer has falls back to 0: a saved 7 in a combo of five entries
        // selects the first. An empty combo gets -1 below.
        const int index = chosen[n] >= 0 && chosen[n] < combo->count() ? chosen[n] : 0;
        {
            const QSignalBlocker block(combo);
            combo->setCurrentIndex(combo->count() ? index : -1);
        }
        // Called directly because the signal was blocked above. For an empty combo the index is -1
        // and the call returns without touching the slot.
        onComboIndexChanged(int(n) + 1, combo->currentIndex());
    }
}

void ModelViewModel::onComboBox1IndexChanged(int index)
{
    onComboIndexChanged(1, index);
}

void ModelViewModel::onComboBox2IndexChanged(int index)
{
    onComboIndexChanged(2, index);
}

void ModelViewModel::onComboBox3IndexChanged(int index)
{
    onComboIndexChanged(3, index);
}

void ModelViewModel::onComboBox4IndexChanged(int index)
{
    onComboIndexChanged(4, index);
}

void ModelViewModel::onComboIndexChanged(int slot, int index)
{
    // -1 means that the combo has no current entry, so there is no model to load.
    if (index < 0)
        return;
    if (isLive()) {
        // The live way records the choice at once and leaves the old rows standing; they are
        // replaced when updatemodelwin is called for this slot.
        selectedEntries[size_t(slot - 1)] = index;
        emit reqmodelbuffer(modelCombos[size_t(slot - 1)]->itemText(index), slot);
        return;
    }
    // A past day's list that cannot be read is no empty one: the slot keeps
    // its model and its rows, and says so.
    if (!DataFile::readPoolFile(shownDate, modelFileOf(index, slot), slot)) {
        QComboBox *combo = modelCombos[size_t(slot - 1)];
        // Without the blocker, putting the index back would emit currentIndexChanged and enter
        // this method again, with another read of a file for the old entry.
        const QSignalBlocker quiet(combo);
        combo->setCurrentIndex(selectedEntries[size_t(slot - 1)]);
        Prompts::instance().warning(this, QStringLiteral("提示"), listsNotReadText({slot}));
        return;
    }
    // Recorded only after the read has succeeded, because the branch above needs the former index:
    // if entry 2 is shown and picking 5 fails, the combo goes back to 2.
    selectedEntries[size_t(slot - 1)] = index;
    setSlotRows(slot);
    setCountLabel(slot);
}

QString ModelViewModel::listsNotReadText(const QList<int> &windows) const
{
    QStringList names;
    for (int window : windows)
        names << QString::number(window);
    // Windows 1 and 3 appear as "1、3". Both texts go in with one arg call, so a percent sign in
    // the first could not be taken for a place marker.
    return QStringLiteral("%1 的模型列表未能读出（窗口 %2，文件无法读取），仍显示原来的列表，请稍后重试。")
        .arg(shownDate, names.join(QStringLiteral("、")));
}

// --- slot lists ------------------------------------------------------------------

void ModelViewModel::setSlotRows(int slot)
{
    models[size_t(slot - 1)]->setRows(slotCopy(slot));
}

// The number is the model's row count, so setSlotRows has to run first or the label shows the
// count of the former rows.
void ModelViewModel::setCountLabel(int slot)
{
    countLabels[size_t(slot - 1)]->setText(
        QStringLiteral("上次选出：%1个").arg(models[size_t(slot - 1)]->rowCount()));
}

// Shows a list that has arrived for a slot. With how at 1 the shared list is first sorted by
// compareStocksForBoard; with other values it keeps the order it came in. A slot outside 1 to 4 is
// ignored.
void ModelViewModel::updatemodelwin(int slot, int how)
{
    if (slot < 1 || slot > 4)
        return;
    // An answer to a live request that arrives while a past day is shown
    // (asked before the user stepped back) wrote today's list over the
    // day's: the day's list is read again.
    if (!isLive()) {
        DataFile::readPoolFile(shownDate, modelFileOf(selectedEntries[size_t(slot - 1)], slot), slot);
        setSlotRows(slot);
        setCountLabel(slot);
        return;
    }
    if (how == 1) {
        // stockTableLock is taken before modelWindowStocksMutex, as in sortModelStocksByColumn.
        // Keep that order: two threads taking the pair in opposite orders can block each other for
        // good.
        QReadLocker tableLock(&stockTableLock);
        QMutexLocker listLock(&modelWindowStocksMutex);
        StockPtrList &list = modelWindowStocks[size_t(slot - 1)];
        std::sort(list.begin(), list.end(), compareStocksForBoard);
    }
    // Both locks are released by now, and must be: setSlotRows takes modelWindowStocksMutex again
    // through slotCopy, and a plain QMutex locked twice by one thread deadlocks.
    setSlotRows(slot);
    setCountLabel(slot);
}

void ModelViewModel::requestModelBuffers()
{
    // A past day shows its saved lists, never the scanner's of today.
    if (!isLive()) {
        showHistoryModels();
        setLadderRows();
        return;
    }
    // Only requests go out here, one for each slot under its recorded model; the lists are shown
    // later through updatemodelwin. The ladder needs no request and is refilled right away.
    for (int n = 1; n <= 4; ++n)
        emit reqmodelbuffer(modelNameOf(selectedEntries[size_t(n - 1)], n), n);
    setLadderRows();
}

void ModelViewModel::showHistoryModels()
{
    // Failures are collected so that one warning names all the windows concerned, instead of up to
    // four prompts in a row. The tables are refilled before it appears.
    QList<int> notRead;
    for (int n = 1; n <= 4; ++n) {
        if (!DataFile::readPoolFile(shownDate, modelFileOf(selectedEntries[size_t(n - 1)], n), n))
            notRead << n;
    }
    refreshCounts();
    if (!notRead.isEmpty())
        Prompts::instance().warning(this, QStringLiteral("提示"), listsNotReadText(notRead));
}

void ModelViewModel::refreshCounts()
{
    for (int n = 1; n <= 4; ++n) {
        setSlotRows(n);
        setCountLabel(n);
    }
}

void ModelViewModel::setLadderRows()
{
    toplistModel->setRows(limitupRows);
}

void ModelViewModel::refreshTables()
{
    // Each table keeps its current stock, wherever its row went.
    for (int n = 1; n <= 4; ++n) {
        QTableView *view = modelTables[size_t(n - 1)];
        // Taken before setSlotRows replaces the rows, because afterwards the same index may stand
        // for another stock.
        const Stock *shown = stockAtViewRow(models[size_t(n - 1)], view->currentIndex());
        setSlotRows(n);
        // quiet goes along because onModelRowChanged sends nothing while it is set, so restoring
        // the row does not announce the stock again.
        restoreStockQuietly(view, models[size_t(n - 1)], shown, quiet);
    }
    {
        QReadLocker lock(&stockTableLock);
        // By code: a reload since the rows were read moves positions.
        for (LimitupRow &row : limitupRows) {
            // A row whose stock is not found keeps the change and limit-up state it had.
            const Stock *s = stockOfLimitupRow(row);
            if (!s)
                continue;
            row.inc = s->inc;
            row.atLimitUp = s->atLimitUp;
        }
    }
    // Read while the model still holds the former rows. The ladder is restored by code, where the
    // slots above use the stock itself.
    const QString shown = codeAtLimitupRow(toplistModel, toplistView->currentIndex().row());
    setLadderRows();
    restoreCodeQuietly(toplistView, toplistModel, shown, quiet);
}

void ModelViewModel::saveSelectedModels()
{
    // All or nothing: one index outside 0 to 19 leaves the stored choice as it was, so 0, 3, 20, 1
    // saves none of the four.
    for (int index : selectedEntries) {
        if (index < 0 || index >= 20)
            return;
    }
    if (!tradeSettings)
        return;
    tradeSettings->setValue(selectedModelKey, QStringLiteral("%1,%2,%3,%4")
                                                  .arg(selectedEntries[0])
                                                  .arg(selectedEntries[1])
                                                  .arg(selectedEntries[2])
                                                  .arg(selectedEntries[3]));
    // Writes the settings out now instead of leaving it to QSettings' own later write.
    tradeSettings->sync();
}

// --- clicks and headers ------------------------------------------------------------

void ModelViewModel::onModelRowChanged(int slot, const QModelIndex &current)
{
    // While quiet is set the code stays empty, so a row restored by a refresh ends here and no
    // signal is sent.
    const QString code = quiet ? QString() : codeAtViewRow(models[size_t(slot - 1)], current);
    if (code.isEmpty())
        return;
    emit telltdx(code);
    emit getconcept_industry(code);
}

void ModelViewModel::onLadderRowChanged(const QModelIndex &current)
{
    if (quiet || !current.isValid())
        return;
    // The view's row number is not used as an index into rows(): sourceRow translates it, and a
    // negative result means there is no row to send.
    const int row = toplistModel->sourceRow(current.row());
    if (row < 0)
        return;
    const QString code = toplistModel->rows()[size_t(row)].code;
    emit telltdx(code);
    emit getconcept_industry(code);
}

// Sorts the shared list itself, not just the model's copy, so later refills by a filter or a
// refresh keep the order. The slot is checked first, so a bad one does not flip the shared
// direction.
void ModelViewModel::sortModelStocksByColumn(int slot, int column)
{
    if (slot < 1 || slot > 4)
        return;
    const bool ascending = toggleSharedSort(column);
    {
        // Same lock order as in updatemodelwin, and the block ends before setSlotRows locks the
        // list again. The leading :: below picks the free function, which the member of the same
        // name would otherwise hide.
        QReadLocker tableLock(&stockTableLock);
        QMutexLocker listLock(&modelWindowStocksMutex);
        ::sortModelStocksByColumn(modelWindowStocks[size_t(slot - 1)], column, ascending);
    }
    setSlotRows(slot);
    modelTables[size_t(slot - 1)]->viewport()->update();
}

// Reorders limitupRows in place, so the order survives refreshTables, which updates those rows
// without moving them.
void ModelViewModel::sortLadderRowsByColumn(int column)
{
    const bool ascending = toggleSharedSort(column);
    ::sortLadderRowsByColumn(limitupRows, column, ascending);
    setLadderRows();
    toplistView->viewport()->update();
}

void ModelViewModel::setFilter(int which, bool on)
{
    // A filter applies to all four tables alike. The numbers come from the box order in
    // connectSignals, with 3 reaching the default case.
    for (ModelModel *model : models) {
        switch (which) {
        case 0: model->filterIncRange = on; break;
        case 1: model->filterTopIndustry = on; break;
        case 2: model->filterAboveLine = on; break;
        default: model->filterNotLimitUp = on; break;
        }
    }
    // The rows are handed to the models again under the new flag, and the labels then take their
    // counts from them.
    refreshCounts();
}

// --- theme -----------------------------------------------------------------------

void ModelViewModel::applyTheme()
{
    QString border, background, text, hover, focus;
    // Skins other than 1 and 2 get the light colours of the default case.
    switch (skinIndex) {
    case 1:
        border = QStringLiteral("#600000"), background = QStringLiteral("#300000"), text = QStringLiteral("#E0E0E0");
        hover = QStringLiteral("#400000"), focus = QStringLiteral("#ffb20c");
        break;
    case 2:
        border = QStringLiteral("#3A3A3A"), background = QStringLiteral("#252526"), text = QStringLiteral("#D4D4D4");
        hover = QStringLiteral("#2D2D30"), focus = QStringLiteral("#ffb20c");
        break;
    default:
        border = QStringLiteral("#d0d0d0"), background = QStringLiteral("#ffffff"), text = QStringLiteral("#404040");
        hover = QStringLiteral("#f5f5f5"), focus = QStringLiteral("#b00000");
        break;
    }
    // Replaces the tab's whole sheet, so it can run again after a change of skin without old rules
    // piling up. The sheets set on the day step buttons and on sourceBox are their own and stay.
    // The places %1 to %5 are border, background, text, hover and focus, in the order of the
    // arguments.
    setStyleSheet(QStringLiteral("QComboBox QAbstractItemView::item{padding:2px;}"
                                 "QDateEdit,QSpinBox,QComboBox{border:1px solid %1;border-radius:6px;background:%2;"
                                 "color:%3;padding:2px 6px;}"
                                 "QDateEdit:hover,QSpinBox:hover,QComboBox:hover{background:%4;}"
                                 "QDateEdit:focus,QSpinBox:focus,QComboBox:focus{border:1px solid %5;}"
                                 "QDateEdit::drop-down,QComboBox::drop-down,QSpinBox::up-button,"
                                 "QSpinBox::down-button{border:none;background:transparent;width:14px;}")
                      .arg(border, background, text, hover, focus));
}
