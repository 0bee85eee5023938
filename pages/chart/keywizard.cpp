/*
 * Searches commands, indexes and stocks by the start of the typed text and reports the chosen row.
 * Each change of the line edit runs onTextChanged, which has updateMatches refill the match list
 * and the item model side by side and then highlights the first row; Return or a double click ends
 * in chooseRow. Row i of the model must stay entry i of the matches, since choosing and restoring
 * the highlight go by row number. The stock copies are taken at the first search and again after a
 * table reload.
 */
#include "keywizard.h"

#include "globals.h"
#include "stocktable.h"
#include "stocktablenotifier.h"

#include <QBrush>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMutexLocker>
#include <QPaintEvent>
#include <QPainter>
#include <QReadLocker>
#include <QStandardItem>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <algorithm>

QStringList keyWizardCommands()
{
    // updateMatches splits each line at its commas, skips one with fewer than four fields and
    // keeps this order in the list. The third field decides whether a line is a shortcut; a fourth
    // field containing "指数" becomes the label.
    return {
        QStringLiteral(".,最新,快捷键,最新数据"),
        QStringLiteral("..,盘中更新,快捷键,实时行情"),
        QStringLiteral(".0,前一日,快捷键,历史数据"),
        QStringLiteral(".3,后一日,快捷键,未来数据"),
        QStringLiteral("1,1分钟,快捷键,周期"),
        QStringLiteral("2,5分钟,快捷键,周期"),
        QStringLiteral("3,15分钟,快捷键,周期"),
        QStringLiteral("4,30分钟,快捷键,周期"),
        QStringLiteral("5,60分钟,快捷键,周期"),
        QStringLiteral("7,日线图,快捷键,周期"),
        QStringLiteral("10,周线图,快捷键,周期"),
        QStringLiteral("11,月线图,快捷键,周期"),
        QStringLiteral("999999,上证指数,SZZS,上海指数"),
        QStringLiteral("000688,科创50,KC50,上海指数"),
        QStringLiteral("399905,中证500,ZZ500,深圳指数"),
        QStringLiteral("399300,沪深300,HS300,深圳指数"),
        QStringLiteral("399001,深圳成指,SZCZ,深圳指数"),
        QStringLiteral("000852,中证1000,ZZ1000,上海指数"),
        QStringLiteral("399006,创业板指,CYBZ,深圳指数"),
    };
}

QString keyWizardBoardLabel(const QString &code)
{
    // Must come before the test for a single 6: 688001 belongs here, while 600000 falls through to
    // the next one.
    if (code.startsWith(QLatin1String("68")))
        return QStringLiteral("科创板");
    if (code.startsWith(QLatin1Char('6')))
        return QStringLiteral("上证A股");
    if (code.startsWith(QLatin1Char('0')))
        return QStringLiteral("深证A股");
    if (code.startsWith(QLatin1Char('3')))
        return QStringLiteral("创业板");
    return QString();
}

KeyWizard::KeyWizard(QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    // A factor below 1 counts as 1 here. At 1.5 the font is 21 px, the margin 9 px and the window
    // 450 by 630.
    const double s = std::max(1.0, uiScaleFactor);
    setWindowTitle(QStringLiteral("Velora而出键盘精灵"));
    QFont f = font();
    f.setPixelSize(std::max(int(s * 14), 12));
    setFont(f);

    edit = new QLineEdit(this);
    edit->setFont(f);
    // From the factor itself, not from the clamped scale.
    edit->setFixedHeight(std::max(int(uiScaleFactor * 28), 26));
    edit->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid #CCCCCC; }"));

    list = new QListView(this);
    list->setFont(f);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setAlternatingRowColors(true);
    // The focus stays in the line edit, so typing goes on while rows are highlighted. Up and Down,
    // which the line edit leaves unused, travel on to keyPressEvent.
    list->setFocusPolicy(Qt::NoFocus);
    list->setStyleSheet(QStringLiteral("QListView::item:selected { background-color: #000080; color: #ffffff; }"
                                       "QListView { border: 1px solid #CCCCCC; }"));
    model = new QStandardItemModel(this);
    list->setModel(model);

    auto *layout = new QVBoxLayout(this);
    const int margin = std::max(int(s * 6), 6);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(std::max(int(s * 4), 4));
    layout->addWidget(edit);
    layout->addWidget(list);

    const QSize size(std::max(int(s * 300), 300), std::max(int(s * 420), 420));
    resize(size);
    setMinimumSize(size);

    connect(edit, &QLineEdit::textChanged, this, &KeyWizard::onTextChanged);
    // With no row highlighted, Return does nothing.
    connect(edit, &QLineEdit::returnPressed, this, [this] {
        const QModelIndex current = list->currentIndex();
        if (current.isValid())
            chooseRow(current);
    });
    connect(list, &QListView::doubleClicked, this, &KeyWizard::chooseRow);
    connect(StockTableNotifier::instance(), &StockTableNotifier::stocksReloaded, this,
            &KeyWizard::onStocksReloaded);
}

void KeyWizard::onTextChanged(const QString &text)
{
    model->clear();
    updateMatches(text);
    // The refill left no current row; the first match is highlighted so that Return works at once.
    if (model->rowCount() > 0)
        list->setCurrentIndex(model->index(0, 0));
}

void KeyWizard::onStocksReloaded()
{
    // The rows hold copies of the old table: take the new one, and show the
    // search again so no row of a stock that left the table stays listed.
    if (!entriesBuilt)
        return;
    // The row the user highlighted stays the highlighted one, by its code
    // and label: Return after the rebuild must not take whatever stock
    // came to stand first. One that left the table leaves none highlighted.
    const QModelIndex current = list->currentIndex();
    // The highlighted entry is copied before the reload, because the new search empties the
    // matches it stands in.
    const bool hadRow = current.isValid() && current.row() < matches.size();
    const KeyWizardEntry was = hadRow ? matches.at(current.row()) : KeyWizardEntry();
    reloadStockEntries();
    onTextChanged(edit->text());
    if (!hadRow)
        return;
    for (int i = 0; i < matches.size(); ++i) {
        // The name is not compared, so a stock that was only renamed keeps its highlight.
        if (matches.at(i).code == was.code && matches.at(i).label == was.label && matches.at(i).key == was.key) {
            list->setCurrentIndex(model->index(i, 0));
            return;
        }
    }
    // onTextChanged has just highlighted the first row, and this takes that away again.
    list->setCurrentIndex(QModelIndex());
}

void KeyWizard::updateMatches(const QString &text)
{
    commands = keyWizardCommands();
    matches.clear();
    model->clear();
    // Only the first search gets here; later ones reuse the copies until onStocksReloaded replaces
    // them.
    if (!entriesBuilt)
        reloadStockEntries();

    // Runs parallel to the matches: each append below needs its partner, as the row loop reads
    // both by one index.
    QVector<bool> red;
    for (const QString &command : qAsConst(commands)) {
        const QStringList parts = command.split(QLatin1Char(','));
        if (parts.size() < 4)
            continue;
        // Either field may match: "zz" finds 399905 through ZZ500 and 000852 through ZZ1000, and
        // "1" finds the commands 1, 10 and 11. An empty text is a prefix of everything.
        if (!parts.at(0).startsWith(text, Qt::CaseInsensitive) && !parts.at(2).startsWith(text, Qt::CaseInsensitive))
            continue;
        KeyWizardEntry e{parts.at(0), parts.at(1), parts.at(2), QString(), QString()};
        if (parts.at(3).contains(QStringLiteral("指数")))
            e.label = parts.at(3);
        const bool shortcut = parts.at(2) == QStringLiteral("快捷键");
        if (shortcut) {
            e.label = QStringLiteral("快捷键");
            // For a shortcut the key becomes the command's name, because that is what chooseRow
            // reports.
            e.key = parts.at(1);
        }
        matches.append(e);
        red.append(shortcut);
    }
    for (const KeyWizardEntry &e : qAsConst(stockEntries)) {
        if (e.code.startsWith(text, Qt::CaseInsensitive) || e.key.startsWith(text, Qt::CaseInsensitive)) {
            matches.append(e);
            red.append(false);
        }
    }
    for (int i = 0; i < matches.size(); ++i) {
        const KeyWizardEntry &e = matches.at(i);
        // chooseRow cuts this text at the first tab to get the code back, so the code must stay
        // first, with no padding before the tab.
        auto *item = new QStandardItem(QStringLiteral("%1\t  %2\t    %3").arg(e.code, e.name, e.label));
        if (red.at(i))
            item->setForeground(QBrush(Qt::red));
        model->appendRow(item);
    }
}

void KeyWizard::reloadStockEntries()
{
    QVector<KeyWizardEntry> entries;
    {
        // Code that needs both locks must take them in this order, or two threads could block each
        // other. The block ends before the member is replaced, so the locks cover only the
        // copying.
        QMutexLocker guard(&stockEntriesMutex);
        QReadLocker lock(&stockTableLock);
        entries.reserve(int(stockList.size()));
        for (const Stock *s : stockList) {
            // chooseRow tells stocks from commands by a six-character code, so a code of another
            // length must not get into the list.
            if (!s || s->code.size() != 6)
                continue;
            entries.append({s->code, s->name, s->pinying, QString(), keyWizardBoardLabel(s->code)});
        }
    }
    stockEntries = std::move(entries);
    entriesBuilt = true;
}

void KeyWizard::chooseRow(const QModelIndex &index)
{
    if (!index.isValid() || index.row() < 0 || index.row() >= matches.size())
        return;
    // A copy, since clearing the line edit below runs a new search that empties the matches.
    const KeyWizardEntry e = matches.at(index.row());
    const QString first = index.data(Qt::DisplayRole).toString().section(QLatin1Char('\t'), 0, 0);
    // "600000" is reported as a stock and remembered as the last choice; the command "10" has two
    // characters, so only its name "周线图" goes out and the last choice stays.
    if (first.size() == 6) {
        lastCode = e.code;
        lastName = e.name;
        lastLabel = e.label;
        emit showSearch(QStringLiteral("个股"), e.code, e.name, e.label);
    } else {
        emit showSearch(e.key, QString(), QString(), QString());
    }
    // Clearing a filled line starts the search for empty text, so the list shows every row again
    // when the wizard is next used.
    edit->clear();
}

void KeyWizard::keyPressEvent(QKeyEvent *event)
{
    const int rows = model->rowCount();
    const int row = list->currentIndex().isValid() ? list->currentIndex().row() : -1;
    if (event->key() == Qt::Key_Up) {
        // The highlight stops at both ends and does not wrap. In an empty list row is -1 and rows
        // - 1 is -1 too, so neither key moves anything.
        if (row > 0)
            list->setCurrentIndex(model->index(row - 1, 0));
    } else if (event->key() == Qt::Key_Down) {
        // From no row (the one highlighted left the table) to the first.
        if (row < rows - 1)
            list->setCurrentIndex(model->index(row + 1, 0));
    }
    // Every key that reaches the wizard itself stops here; Escape is the
    // owner's (it hides the wizard in its key filter).
    event->accept();
}

void KeyWizard::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), Qt::white);
}
