// The navigation page's chart ("nav_main" in window 2 while Custom/web2chart
// is on): its tool bar and header, the stock and period it shows and keeps
// in chartSettings, the key-wizard choices and the header figures.

#include "barconversion.h"
#include "chartpagefeed.h"
#include "chartpagestyle.h"
#include "chartpagetoolbar.h"
#include "chartstockheader.h"
#include "chartservice.h"
#include "chartview.h"
#include "custompage.h"
#include "globals.h"
#include "period.h"
#include "stockcode.h"
#include "stocktable.h"

#include <QAction>
#include <QCursor>
#include <QHash>
#include <QLabel>
#include <QLayout>
#include <QReadLocker>
#include <QSettings>
#include <QToolBar>

#include <algorithm>

// The icons live in this static library: their registration is pulled in
// by name, outside any namespace.
static void registerNavIcons()
{
    Q_INIT_RESOURCE(navicons);
}

void initNavIcons()
{
    // Initialising the static runs the registration on the first call; later calls, one for each
    // tool bar built, find it done and cost nothing.
    static const bool done = (registerNavIcons(), true);
    Q_UNUSED(done)
}

namespace {

// The page's saved state. setUpView() and setStock() read these keys; setStock(), selectPeriod()
// and saveNavState() write them. Renaming a key loses what users have saved under it.
const QString keyCode = QStringLiteral("Custom/nav_main_code");
const QString keyName = QStringLiteral("Custom/nav_main_name");
const QString keyPeriod = QStringLiteral("Custom/nav_main_periodId");
const QString keyVisibleCount = QStringLiteral("Custom/nav_main_visibleCount");

// Turns a saved bar count into one from 80 to 420. A missing, non-numeric, zero or negative value
// counts as unset and gives 420, while a small positive one is only raised: 0 gives 420, 12 gives
// 80, 1000 gives 420.
int clampVisibleCount(const QVariant &value)
{
    bool ok = false;
    const int count = value.toInt(&ok);
    if (!ok || count <= 0)
        return 420;
    return std::clamp(count, 80, 420);
}

// The first record of the stock list with that code.
QString stockNameByCode(const QString &code)
{
    const QString trimmed = code.trimmed();
    QReadLocker lock(&stockTableLock);
    for (const Stock *stock : stockList) {
        // The name is copied into the return value before the lock is released, so the caller can
        // use it without the lock.
        if (stock->code == trimmed)
            return stock->name;
    }
    return QString();
}

// Gives an empty string both for an empty code and for one the index table lacks; callers take
// that as a sign to try another source.
QString indexName(const QString &canonical)
{
    if (canonical.isEmpty())
        return QString();
    QReadLocker lock(&stockTableLock);
    const auto it = indexMap.find(canonical);
    return it == indexMap.end() ? QString() : it->second.name;
}

// Any one of three hints makes the choice an index: a code that canonicalIndexCode() knows
// unaided, a market label with 指数, or a name with one of the words below. setStock() passes the
// answer back to canonicalIndexCode(), which needs it for digits that a stock and an index share.
bool isIndexChoice(const QString &code, const QString &name, const QString &market)
{
    if (!canonicalIndexCode(code, false).isEmpty() || market.contains(QStringLiteral("指数")))
        return true;
    // The name matters most when the market is empty, as it is for a stock restored from the
    // settings.
    for (const char *word : {"指数", "中证", "沪深", "深证", "上证", "创业板", "科创"}) {
        if (name.contains(QString::fromUtf8(word)))
            return true;
    }
    return false;
}

// The market of a wizard choice: an index's by its label ("上海指数": 科创50
// carries 000688, the digits of 国城矿业 in Shenzhen), a stock's by its
// digits.
QString wizardMarket(const QString &code, const QString &label)
{
    // Any index label that does not start with 上海 counts as Shenzhen; the digits are looked at
    // only for labels without 指数.
    if (label.contains(QStringLiteral("指数")))
        return label.startsWith(QStringLiteral("上海")) ? QStringLiteral("SH") : QStringLiteral("SZ");
    return StockCode::exchangeOf(code.trimmed());
}

} // namespace

void CustomPage::buildToolBar()
{
    // The chart pages' tool bar, with the page's own end: a spacer and
    // 独立窗口.
    toolRow = new ChartPageToolBar(navCommonDrawToolsKey, this);
    QToolBar *bar = toolRow->toolBar();
    auto *spacer = new QWidget(bar);
    // The expanding width pushes 独立窗口 to the far end of the bar. The action that addWidget()
    // returns is kept because a widget in a tool bar is moved and hidden through its action.
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    spacerAction = bar->addWidget(spacer);
    initNavIcons();
    detachAction = new QAction(this);
    detachAction->setToolTip(QStringLiteral("独立窗口"));
    bar->addAction(detachAction);

    connect(toolRow, &ChartPageToolBar::periodTriggered, this, [this](int periodId) {
        if (web2ChartEnabled)
            selectPeriod(periodId);
    });
    connect(toolRow, &ChartPageToolBar::requestFavoritePanel, this, &CustomPage::requestFavoritePanel);
    connect(detachAction, &QAction::triggered, this, &CustomPage::detachWindowRequested);
}

// Puts the spacer and 独立窗口 back at the end when other actions were added behind them: spacer,
// detach, X becomes X, spacer, detach. If they are the last two already, the bar is left alone.
// Both are the same action objects afterwards, so their connections hold.
void CustomPage::keepDetachLast()
{
    QToolBar *bar = toolRow->toolBar();
    const QList<QAction *> actions = bar->actions();
    if (actions.size() >= 2 && actions.at(actions.size() - 2) == spacerAction && actions.last() == detachAction)
        return;
    // Read before the actions are taken out, and given to both, so that a hidden 独立窗口 stays hidden
    // and leaves no stretched gap.
    const bool visible = detachAction->isVisible();
    bar->removeAction(spacerAction);
    bar->removeAction(detachAction);
    bar->addAction(spacerAction);
    bar->addAction(detachAction);
    spacerAction->setVisible(visible);
    detachAction->setVisible(visible);
}

void CustomPage::buildHeader()
{
    header = new ChartStockHeader(false, chartHost);
}

QToolBar *CustomPage::toolBar() const
{
    return toolRow->toolBar();
}

QAction *CustomPage::periodAction(int periodId) const
{
    return toolRow->periodActions().value(periodId);
}

QList<QLabel *> CustomPage::headerLabels() const
{
    return {header->codeLabel(), header->nameLabel(), header->priceLabel(), header->changeLabel(),
            header->percentLabel()};
}

// Creates whatever is still missing of the service, the area and the view, so it can be called
// repeatedly. Each call that has a view goes on to setUpView(), which loads the saved period and
// stock again.
void CustomPage::ensureChart()
{
    if (!chartService)
        chartService = new ChartService(this);
    if (!chartArea) {
        chartArea = new QWidget(chartHost);
        chartHost->layout()->addWidget(chartArea);
    }
    const bool first = !view;
    if (!view)
        view = chartService->createView(chartViewId, chartArea);
    // Without a view the page goes on with its tool bar and header alone; the other methods test
    // view for this reason.
    if (!view)
        return;
    if (first) {
        const ChartPageColors colors = chartPageColors(skinIndex);
        view->setTheme(colors.viewTheme, colors.viewBackground);
    }
    // The feed and the tool bar must know the view before setUpView(), since setStock() in there
    // subscribes through the one and marks the period in the other.
    chartFeed->setView(view);
    toolRow->setView(view);
    setUpView();
}

void CustomPage::setUpView()
{
    view->setShowPeriodLabel(true);
    // setUpView() runs more than once for the same view, and Qt cannot recognise a repeated
    // connection to a lambda. Without the flag each run would add another handler and every signal
    // would be handled several times.
    if (!viewSignalsConnected) {
        viewSignalsConnected = true;
        connect(view, &ChartView::periodChanged, this, [this] { syncPeriodAction(); });
        connect(view, &ChartView::latestDailyChanged, this,
                [this](const QString &, const QString &symbol, const QString &name, double close, double chg,
                       double pct) {
                    // The date and the minute flag are not in the signal, so they are read from
                    // the view as it stands when the signal arrives.
                    onLatestDailyChanged(symbol, name, close, chg, pct, view ? view->lastBarDate() : QString(),
                                         view && isMinutePeriod(view->periodId()));
                });
        connect(view, &ChartView::addToFavoritePoolRequested, this, &CustomPage::addToFavoritePoolRequested);
        connect(view, &ChartView::chanGlobalEnabledChanged, toolRow, &ChartPageToolBar::refreshChanAction);
    }
    view->setRealtimeRequestMode(true);
    view->setRealtimeFollow(true);
    view->setMinVisibleCount(80);
    if (chartSettings) {
        bool ok = false;
        // With nothing saved the period is 5, the daily one (日线图 in runChartCommand()). A value
        // that is no number or lies outside 0 to 9 leaves the view's own period.
        const int period = chartSettings->value(keyPeriod, 5).toInt(&ok);
        if (ok && period >= 0 && period <= 9)
            view->setPeriod(period);
        view->setInitialVisibleCount(clampVisibleCount(chartSettings->value(keyVisibleCount, 420)));
        // Comes after the period and the bar count, so the stock is set on a view that has both.
        // No market is saved, so whether this is an index is judged by code and name.
        setStock(chartSettings->value(keyCode).toString().trimmed(), chartSettings->value(keyName).toString().trimmed(),
                 QString());
    } else {
        // Without settings the empty code ends in setStock()'s default, 999999 上证指数.
        setStock(QString(), QString(), QString());
    }
    applyTheme();
}

void CustomPage::applyTheme()
{
    // The tool row takes the theme first, because the tint and size of the detach icon and the
    // view's colours are read from it below.
    toolRow->applyTheme();
    const ChartPageColors &colors = toolRow->colors();
    const int icon = toolRow->sizes().icon;
    detachAction->setIcon(makeTintedSvgIcon(QStringLiteral(":/icon/svg/external-link.svg"), QSize(icon, icon),
                                            colors.iconNormal, colors.iconActive, colors.iconChecked));
    if (QWidget *button = toolRow->toolBar()->widgetForAction(detachAction))
        styleToolButton(button, icon, toolRow->sizes().toolWidth, toolRow->sizes().toolHeight);
    keepDetachLast();
    if (view)
        view->setTheme(colors.viewTheme, colors.viewBackground);
    header->applyHeaderStyles();
    refreshHeader();
}

void CustomPage::applyRealtimeSource()
{
    if (web2ChartEnabled && view)
        chartFeed->applyRealtimeSource();
}

void CustomPage::setFavoritePanelChecked(bool checked)
{
    toolRow->setFavoritePanelChecked(checked);
}

void CustomPage::setDetachActionVisible(bool visible)
{
    detachAction->setVisible(visible);
    spacerAction->setVisible(visible);
}

QString CustomPage::currentCode() const
{
    // With the chart switched off the page shows web pages only: the stock
    // the hidden chart kept is no stock of the page.
    return placedChart && view ? view->code().trimmed() : QString();
}

QString CustomPage::currentName() const
{
    return placedChart && view ? view->name().trimmed() : QString();
}

void CustomPage::showStock(const QString &code, const QString &name, const QString &market)
{
    setStock(code, name, market);
}

// Shows a stock and saves it. The code comes from the caller, else from the settings, else it is
// 999999; a name found in the tables wins over the one passed in, and the code itself serves as
// the name when there is none. With the chart off or no view nothing happens, and nothing is
// saved.
void CustomPage::setStock(const QString &codeIn, const QString &nameIn, const QString &market)
{
    if (!web2ChartEnabled || !view)
        return;
    QString code = codeIn.trimmed();
    QString name = nameIn.trimmed();
    if (code.isEmpty() && chartSettings) {
        code = chartSettings->value(keyCode).toString().trimmed();
        if (name.isEmpty())
            name = chartSettings->value(keyName).toString().trimmed();
    }
    if (code.isEmpty()) {
        code = QStringLiteral("999999");
        if (name.isEmpty())
            name = QStringLiteral("上证指数");
    }

    // The casts give the list a single element type, without which the braced loop would not
    // compile.
    for (QWidget *widget : {static_cast<QWidget *>(this), window(), chartHost, chartArea, static_cast<QWidget *>(view.data())}) {
        if (widget)
            widget->unsetCursor();
    }

    // For an index the index table is asked first, so that digits shared with a stock do not bring
    // up the stock's name. For anything else canonical is empty, and the name comes from the stock
    // list.
    const bool index = isIndexChoice(code, name, market);
    const QString canonical = canonicalIndexCode(code, index);
    QString found;
    if (index && !canonical.isEmpty())
        found = indexName(canonical);
    if (found.isEmpty())
        found = stockNameByCode(code);
    if (found.isEmpty() && !canonical.isEmpty())
        found = indexName(canonical);
    if (!found.isEmpty())
        name = found;
    else if (name.isEmpty())
        name = code;
    // One form between the page and its view, which keeps the digits: a code
    // saved as "SH999999" would set the chart again at every visit, back to
    // its latest bars.
    const QString digits = canonical.isEmpty() ? StockCode::bare(code) : canonical.right(6);
    // If no digits are left, the code stays as it was given, so a code that is not empty never
    // turns into an empty one.
    if (!digits.isEmpty())
        code = digits;

    latestDaily.symbol = code.trimmed().toUpper();
    latestDaily.name = name;
    latestDaily.close = 0;
    // Until onLatestDailyChanged() sets it again, refreshHeader() does not take latestDaily for a
    // quote. The change, percent and date still in it belong to the stock shown before.
    latestDaily.known = false;
    // The comparison needs the final code and name, so it follows the lookups above. For the same
    // pair the chart keeps its bars and position, and the settings are not written.
    if (view->code() == code && view->name() == name) {
        // Switched on again: the same stock, asked for anew.
        if (feedStopped) {
            feedStopped = false;
            chartFeed->applyRealtimeSource();
        }
        syncPeriodAction();
        refreshHeader();
        return;
    }
    feedStopped = false;
    // The feed lets go of the old stock and its pending requests before the view changes, and
    // applyRealtimeSource() comes after setSymbol(), so that it works for the new stock and not
    // for the old one.
    chartFeed->unsubscribeAll();
    chartFeed->resetRequestState();
    view->setSymbol(code, name);
    view->setUseWjfRealtime(wjfRealtimeEnabled);
    view->backToLatest();
    refreshHeader();
    chartFeed->applyRealtimeSource();
    syncPeriodAction();
    if (chartSettings) {
        chartSettings->setValue(keyCode, code);
        chartSettings->setValue(keyName, name);
    }
}

// Handles both kinds of wizard result: 个股 is a stock or an index to show, any other type is a
// command for the chart. telltdx goes out for a stock even while the chart is off, so whoever
// listens follows the choice in either case.
void CustomPage::onKeyWizardSearch(const QString &type, const QString &code, const QString &name, const QString &market)
{
    if (type == QStringLiteral("个股")) {
        QString chosen = name;
        // For an index the table's name replaces the wizard's; if the table has none, the wizard's
        // name stays.
        if (market.contains(QStringLiteral("指数"))) {
            const QString named = indexName(canonicalIndexCode(code, true));
            if (!named.isEmpty())
                chosen = named;
        }
        if (web2ChartEnabled)
            setStock(code, chosen, market);
        // Sends the code as the wizard gave it, not the digits setStock() made of it. 000688 with
        // the label 上海指数 goes out with SH; without an index label its digits decide.
        emit telltdx(code, wizardMarket(code, market));
        return;
    }
    if (web2ChartEnabled && view)
        runChartCommand(type);
}

// The caller must have checked view, which is used here untested. An unknown command is ignored.
void CustomPage::runChartCommand(const QString &command)
{
    static const QHash<QString, int> periods{
        {QStringLiteral("1分钟"), 0},  {QStringLiteral("5分钟"), 1},  {QStringLiteral("15分钟"), 2},
        {QStringLiteral("30分钟"), 3}, {QStringLiteral("60分钟"), 4}, {QStringLiteral("日线图"), 5},
        {QStringLiteral("周线图"), 6}, {QStringLiteral("月线图"), 7}};
    if (command == QStringLiteral("最新")) {
        view->setUseWjfRealtime(wjfRealtimeEnabled);
        view->backToLatest();
    } else if (command == QStringLiteral("前一日")) {
        // 前一日 and 后一日 pass one step to the view in whatever period it shows; no calendar day is
        // worked out here.
        view->stepBars(-1);
    } else if (command == QStringLiteral("后一日")) {
        view->stepBars(1);
    } else if (periods.contains(command)) {
        selectPeriod(periods.value(command));
    }
}

// Switches the period, returns to the latest bars and saves the choice. Ids outside 0 to 9 are
// refused, the same range setUpView() accepts when it reads the setting. The feed is applied after
// setPeriod(), so it finds the new period in the view.
void CustomPage::selectPeriod(int periodId)
{
    if (!web2ChartEnabled || !view || periodId < 0 || periodId > 9)
        return;
    view->setPeriod(periodId);
    view->setUseWjfRealtime(wjfRealtimeEnabled);
    view->backToLatest();
    chartFeed->applyRealtimeSource();
    if (chartSettings) {
        chartSettings->setValue(keyPeriod, periodId);
        // Written out at once, not left to the time QSettings chooses.
        chartSettings->sync();
    }
    syncPeriodAction();
}

void CustomPage::syncPeriodAction()
{
    toolRow->syncPeriodAction();
}

void CustomPage::saveNavState()
{
    if (!chartSettings || !web2ChartEnabled || !view)
        return;
    const QString code = view->code();
    QString name = view->name();
    // setStock() uses the code as the name when no table knows the stock. Such a name is looked up
    // once more before saving, in the index table and then in the stock list, and kept only if
    // both fail.
    if (!code.isEmpty() && (name.isEmpty() || name == code)) {
        const QString canonical = view->isIndexView() ? view->indexSymbol().trimmed().toUpper()
                                                      : canonicalIndexCode(code, false);
        const QString named = indexName(canonical);
        if (!named.isEmpty())
            name = named;
        if (name.isEmpty() || name == code) {
            const QString byCode = stockNameByCode(code);
            if (!byCode.isEmpty())
                name = byCode;
        }
    }
    chartSettings->setValue(keyCode, code);
    chartSettings->setValue(keyName, name);
    chartSettings->setValue(keyPeriod, view->periodId());
    // A view without bars has no meaningful visible count, so the saved one is left in place. The
    // other three values are still set, but without the immediate sync.
    if (view->barCount() > 0) {
        chartSettings->setValue(keyVisibleCount, clampVisibleCount(view->visibleCount()));
        chartSettings->sync();
    }
}

void CustomPage::onLatestDailyChanged(const QString &symbol, const QString &name, double close, double change,
                                      double percent, const QString &date, bool minute)
{
    // Brought to the trimmed upper-case form of the header code, since refreshHeader() compares
    // the two as plain strings.
    latestDaily.symbol = symbol.trimmed().toUpper();
    latestDaily.name = name.trimmed();
    latestDaily.close = close;
    latestDaily.known = true;
    latestDaily.change = change;
    latestDaily.percent = percent;
    latestDaily.date = date;
    latestDaily.minute = minute;
    // NaN stands for no traded close; a zero could be taken for a price.
    latestDaily.tradedClose = view ? view->latestTradedClose() : std::numeric_limits<double>::quiet_NaN();
    refreshHeader();
}

// Fills the five labels from the view's code, the table record and latestDaily. Price, change and
// percent appear together or not at all: if there is no record, or it yields no price or no
// change, all three show "--" in the neutral colour.
void CustomPage::refreshHeader()
{
    if (!header)
        return;
    QLabel *codeLabel = header->codeLabel();
    QLabel *nameLabel = header->nameLabel();
    QLabel *priceLabel = header->priceLabel();
    QLabel *changeLabel = header->changeLabel();
    QLabel *percentLabel = header->percentLabel();
    header->applyHeaderStyles();
    const QString neutral = skinColorTable.neutralTextColor.name();

    // The view's code comes first; the symbol in latestDaily serves only while there is no view or
    // it has no code.
    QString headerCode = view ? view->code().trimmed().toUpper() : QString();
    if (headerCode.isEmpty())
        headerCode = latestDaily.symbol;
    const QString indexSymbol = view && view->isIndexView() ? view->indexSymbol().trimmed().toUpper() : QString();
    QString headerName = latestDaily.name;

    bool figures = false;
    double price = 0;
    double change = 0;
    double percent = 0;
    {
        // record points into the table, so the lock is held for as long as it is read. The values
        // are copied out, and the labels are set after the lock is gone.
        QReadLocker lock(&stockTableLock);
        QString foundKey;
        // The instrument's own record only: an index view never shows the
        // stock of its digits.
        if (const Stock *record = headerRecordOf(headerCode, indexSymbol, &foundKey)) {
            // Must be worked out before the next line replaces headerCode by the record's key,
            // which may be written differently from the symbol in latestDaily.
            const bool quoted = latestDaily.known && latestDaily.symbol == headerCode;
            headerCode = foundKey;
            if (headerName.isEmpty())
                headerName = record->name;
            // The record's day: its traded price and change; a bar the user
            // stepped back to: its own (a minute bar has none of a day).
            const HeaderFigures f = headerFiguresOf(record, cursorBarOf(latestDaily, quoted));
            // Without a previous close there is no change to show.
            figures = f.hasPrice && f.hasChange;
            price = f.price;
            change = f.change;
            percent = f.percent;
        } else if (!indexSymbol.isEmpty()) {
            // An index without a record still shows its own symbol, with "--" for the figures.
            headerCode = indexSymbol;
        }
    }
    codeLabel->setText(headerCode.isEmpty() ? QStringLiteral("--") : headerCode);
    nameLabel->setText(headerName.isEmpty() ? QStringLiteral("--") : headerName);
    QString color = neutral;
    if (figures) {
        priceLabel->setText(QString::number(price, 'f', 2));
        StockHeaderTexts texts;
        setHeaderChangeTexts(texts, change, percent);
        changeLabel->setText(texts.change);
        percentLabel->setText(texts.percent);
        color = texts.numberColor.name();
    } else {
        for (QLabel *label : {priceLabel, changeLabel, percentLabel})
            label->setText(QStringLiteral("--"));
    }
    // setStyleSheet() replaces the whole sheet, so the label's base style is added again behind
    // the colour; the colour alone would drop the rest.
    for (QLabel *label : {priceLabel, changeLabel, percentLabel})
        label->setStyleSheet(QStringLiteral("color: %1; %2").arg(color, label->property("xBaseStyle").toString()));
}
