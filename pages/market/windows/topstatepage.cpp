/*
 * Shows two stock tables side by side: a ladder filled from popularityRows and a ranking filled
 * from upDownRanking, two lists that live outside the page. Each control changes one input and
 * then hands the list to its model again, while updatepopwin refreshes the ladder's figures and
 * rebuilds the ranking. When the current row of either table changes, the stock's code goes out
 * through telltdx and then getconcept_industry. Stock records are read under stockTableLock, which
 * is released before the models are refilled.
 */
#include "topstatepage.h"

#include "datafile.h"
#include "focusguard.h"
#include "globals.h"
#include "limituprow.h"
#include "limituprowmodel.h"
#include "markettables.h"
#include "prompts.h"
#include "stocktable.h"
#include "tablesort.h"
#include "tablestyle.h"
#include "toplist.h"
#include "updownmodel.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QRadioButton>
#include <QReadLocker>
#include <QSettings>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>

// Pointers to records of stockList in the order the header sort or rebuildUpDownList left them.
// The list outlasts the page, which deletes itself on closing.
StockPtrList upDownRanking;

namespace {

void setWidths(QTableView *view)
{
    int column = 0;
    // One width per column from the left, in design pixels; both tables share them.
    for (int w : {32, 56, 56, 68})
        view->setColumnWidth(column++, marketPx(w));
}

} // namespace

TopStatePage::TopStatePage(QWidget *parent)
    : QDialog(parent)
{
    // Closing destroys the page and so clears the caller's QPointer, which is how openOrRaise
    // knows that it must build a new one.
    setAttribute(Qt::WA_DeleteOnClose);
    // The order matters: the initial values set in buildUi must not reach the handlers, and the
    // selection models that connectSignals uses exist only once the tables have their models.
    buildUi();
    connectSignals();
}

TopStatePage *TopStatePage::openOrRaise(QPointer<TopStatePage> &current, QWidget *parent, bool *created)
{
    // Must be read before current is assigned further down; after that it would say false for a
    // new page too.
    if (created)
        *created = !current;
    if (current) {
        current->show();
        current->raise();
        current->activateWindow();
        return current;
    }
    // Another day's rows (or none at all, as if the day had none) are not
    // shown for one that cannot be read: the ladder opens empty and says so.
    const bool read = DataFile::readPopularityRows(currentDataDate.value(), 0);
    if (!read)
        popularityRows.clear();
    current = new TopStatePage(parent);
    current->show();
    if (!read)
        Prompts::instance().warning(current, QStringLiteral("提示"), rowsNotReadText());
    return current;
}

void TopStatePage::buildUi()
{
    setWindowTitle(QStringLiteral("市场情绪"));
    setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint);
    resize(marketPx(550), marketPx(600));

    auto *ladderGroup = new QGroupBox(QStringLiteral("连板梯队"), this);
    ladderGroup->setMaximumWidth(marketPx(260));
    typeCombo = new QComboBox(ladderGroup);
    QFont font = typeCombo->font();
    // Never below 1, as QFont does not accept a pixel size of 0, which a small UI scale could
    // otherwise produce.
    font.setPixelSize(std::max(1, marketPx(12)));
    typeCombo->setFont(font);
    useListPopup(typeCombo, font.pixelSize());
    typeCombo->setStyleSheet(QStringLiteral("QComboBox QAbstractItemView::item{padding: 2px;}"));
    typeCombo->setFixedSize(marketPx(120), marketPx(22));
    typeCombo->addItems({QStringLiteral("人气高标梯队"), QStringLiteral("实际连板梯队")});
    typeCombo->setCurrentIndex(0);
    boardSpin = new QSpinBox(ladderGroup);
    boardSpin->setMaximumSize(marketPx(40), marketPx(22));
    // The skins pad spin boxes for wide ones; this one holds a small count.
    boardSpin->setStyleSheet(QStringLiteral(
        "QSpinBox{padding:2px 6px;}QSpinBox::up-button,QSpinBox::down-button{width:14px;}"));
    // The spin box keeps Qt's default range of 0 to 99, so a value outside it is shown clamped.
    boardSpin->setValue(ladderMinBoards);
    ladderModel = new Toplist(this);
    ladderTable = new QTableView(ladderGroup);
    applyStockTableStyle(ladderTable, 12);
    ladderTable->setModel(ladderModel);
    ladderModel->setRows(popularityRows);
    setWidths(ladderTable);
    auto *ladderLayout = new QVBoxLayout(ladderGroup);
    auto *typeRow = new QHBoxLayout;
    typeRow->addWidget(new QLabel(QStringLiteral("类型："), ladderGroup));
    typeRow->addWidget(typeCombo);
    typeRow->addWidget(boardSpin);
    ladderLayout->addLayout(typeRow);
    ladderLayout->addWidget(ladderTable, 1);

    auto *rankingGroup = new QGroupBox(QStringLiteral("排行榜"), this);
    rankingGroup->setMaximumWidth(marketPx(260));
    mainBoardButton = new QRadioButton(QStringLiteral("主板"), rankingGroup);
    chiNextButton = new QRadioButton(QStringLiteral("创业板"), rankingGroup);
    allButton = new QRadioButton(QStringLiteral("全部"), rankingGroup);
    auto *markets = new QButtonGroup(this);
    markets->setExclusive(true);
    // The ids follow the order of the buttons: 0 for 主板, 1 for 创业板, 2 for 全部. connectSignals
    // counts its board modes over the same list, so the two must be kept in step.
    int id = 0;
    for (QRadioButton *button : {mainBoardButton, chiNextButton, allButton}) {
        markets->addButton(button, id++);
        button->setStyleSheet(QStringLiteral("QRadioButton{color:%1;}").arg(skinColorTable.neutralTextColor.name()));
    }
    mainBoardButton->setChecked(true);
    directionBox = makeSurfaceCheck(QStringLiteral("涨跌"), rankingGroup);
    rankingModel = new UpDownModel(this);
    // Matches the 主板 button checked above; setChecked does not emit clicked, and no handler is
    // connected yet, so the model has to be told directly.
    rankingModel->setBoardMode(0);
    rankingTable = new QTableView(rankingGroup);
    applyStockTableStyle(rankingTable, 12);
    rankingTable->setModel(rankingModel);
    setWidths(rankingTable);
    auto *rankingLayout = new QVBoxLayout(rankingGroup);
    auto *marketRow = new QHBoxLayout;
    for (QWidget *w : {static_cast<QWidget *>(mainBoardButton), static_cast<QWidget *>(chiNextButton),
                       static_cast<QWidget *>(allButton), static_cast<QWidget *>(directionBox)})
        marketRow->addWidget(w);
    rankingLayout->addLayout(marketRow);
    rankingLayout->addWidget(rankingTable, 1);

    auto *layout = new QHBoxLayout(this);
    layout->addWidget(ladderGroup);
    layout->addWidget(rankingGroup);
    FocusGuard::wheelNeedsFocusBelow(this);
}

void TopStatePage::connectSignals()
{
    connect(typeCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this](int index) {
        // Rows that cannot be read leave the ladder (and the box) as it was.
        if (!DataFile::readPopularityRows(currentDataDate.value(), index)) {
            // Without the blocker, putting the old index back would run this handler again and
            // read the file once more. If type 0 is shown and reading type 1 fails, the box
            // returns to 0 and shownType stays 0.
            const QSignalBlocker quiet(typeCombo);
            typeCombo->setCurrentIndex(shownType);
            Prompts::instance().warning(this, QStringLiteral("提示"), rowsNotReadText());
            return;
        }
        // Set only after a successful read, because it is the index a later failure returns to.
        shownType = index;
        updateToplistView();
    });
    connect(boardSpin, QOverload<int>::of(&QSpinBox::valueChanged), this, [this](int value) {
        ladderMinBoards = value;
        if (popularityRows.empty())
            return;
        updateToplistView();
        if (tradeSettings)
            tradeSettings->setValue(QStringLiteral("Custom/boardmax"), QString::number(value));
    });
    connect(directionBox, &QCheckBox::stateChanged, this, [this] { rebuildUpDownList(); });
    int mode = 0;
    for (QRadioButton *button : {mainBoardButton, chiNextButton, allButton}) {
        // mode is captured by value, so each button keeps its own number; a reference would point
        // to a local that is gone when the click comes.
        connect(button, &QRadioButton::clicked, this, [this, mode] {
            rankingModel->setBoardMode(mode);
            updateInclistView();
        });
        ++mode;
    }
    connect(rankingTable->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this, [this](int column) {
        const bool ascending = toggleSharedSort(column);
        {
            // The sort compares fields of the stock records, hence the lock. It reorders
            // upDownRanking itself, so switching the board keeps the order, until
            // rebuildUpDownList sorts by column 2 again.
            QReadLocker lock(&stockTableLock);
            sortToplistStocksByColumn(upDownRanking, column, ascending);
        }
        updateInclistView();
        rankingTable->viewport()->update();
    });
    watchStockTable(ladderTable, ladderModel);
    watchStockTable(rankingTable, rankingModel);
    // These connections belong to the selection models the tables have now; a later setModel would
    // bring a new one and leave them on the old.
    connect(ladderTable->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TopStatePage::onLadderRowChanged);
    connect(rankingTable->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TopStatePage::onRankingRowChanged);
}

void TopStatePage::rebuildUpDownList()
{
    const bool risers = directionBox->isChecked();
    upDownRanking.clear();
    {
        QReadLocker lock(&stockTableLock);
        for (Stock *s : stockList) {
            if (upDownRanking.size() >= 100)
                break;
            // Both limits are strict: a stock at exactly 8.0 or -8.0 is left out. At most 100
            // stocks are taken, in stockList order, and then sorted.
            if (risers ? s->inc > 8.0f : s->inc < -8.0f)
                upDownRanking.push_back(s);
        }
        // Largest move on top either way.
        sortStocksByColumn(upDownRanking, 2, !risers);
    }
    updateInclistView();
}

// The lock is confined to the block because rebuildUpDownList takes it again: unless the lock is
// recursive, a second read lock in the same thread can hang when a writer is waiting in between.
void TopStatePage::updatepopwin()
{
    {
        QReadLocker lock(&stockTableLock);
        // By code: a reload since the rows were read moves positions.
        for (LimitupRow &row : popularityRows) {
            const Stock *s = stockOfLimitupRow(row);
            if (!s)
                continue;
            row.inc = s->inc;
            row.atLimitUp = s->atLimitUp;
        }
    }
    updateToplistView();
    rebuildUpDownList();
}

QString TopStatePage::rowsNotReadText()
{
    return QStringLiteral("%1 的梯队数据未能读出（文件无法读取），请稍后重试。").arg(currentDataDate.value());
}

void TopStatePage::updateToplistView()
{
    ladderModel->setRows(popularityRows);
}

void TopStatePage::updateInclistView()
{
    rankingModel->setRows(upDownRanking);
}

void TopStatePage::onLadderRowChanged(const QModelIndex &current)
{
    // The view's row number is not an index into rows(); sourceRow translates it, and a negative
    // result means there is nothing to announce.
    const int row = current.isValid() ? ladderModel->sourceRow(current.row()) : -1;
    if (row < 0)
        return;
    // A copy, so the code stays valid for the second signal even if a receiver of the first
    // refills the rows.
    const QString code = ladderModel->rows()[size_t(row)].code;
    emit telltdx(code);
    emit getconcept_industry(code);
}

void TopStatePage::onRankingRowChanged(const QModelIndex &current)
{
    // An invalid index, as when the current row is cleared, gives an empty code and sends no
    // signal.
    const QString code = codeAtViewRow(rankingModel, current);
    if (code.isEmpty())
        return;
    emit telltdx(code);
    emit getconcept_industry(code);
}

void TopStatePage::closeEvent(QCloseEvent *event)
{
    // Emitted before the base class handles the event, while the page is still whole; once the
    // close is accepted, it is deleted.
    emit unchecked();
    QDialog::closeEvent(event);
}
