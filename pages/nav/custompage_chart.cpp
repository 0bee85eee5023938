// The navigation page's chart ("nav_main" in window 2 while Custom/web2chart
// is on): its tool bar and header, the stock and period it shows and keeps
// in chartSettings, the key-wizard choices and the header figures.

#include "barconversion.h"
#include "chartpagefeed.h"
#include "chartservice.h"
#include "chartview.h"
#include "custompage.h"
#include "globals.h"
#include "stocktable.h"
#include "svgicons.h"

#include <QAction>
#include <QActionGroup>
#include <QCursor>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QReadLocker>
#include <QSettings>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

namespace {

const QString keyCode = QStringLiteral("Custom/nav_main_code");
const QString keyName = QStringLiteral("Custom/nav_main_name");
const QString keyPeriod = QStringLiteral("Custom/nav_main_periodId");
const QString keyVisibleCount = QStringLiteral("Custom/nav_main_visibleCount");

const char *const periodLabels[] = {"M1", "M5", "M15", "M30", "M60", "日", "周", "月", "季", "年"};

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
        if (stock->code == trimmed)
            return stock->name;
    }
    return QString();
}

QString indexName(const QString &canonical)
{
    if (canonical.isEmpty())
        return QString();
    QReadLocker lock(&stockTableLock);
    const auto it = indexMap.find(canonical);
    return it == indexMap.end() ? QString() : it->second.name;
}

bool isIndexChoice(const QString &code, const QString &name, const QString &market)
{
    if (!canonicalIndexCode(code, false).isEmpty() || market.contains(QStringLiteral("指数")))
        return true;
    for (const char *word : {"指数", "中证", "沪深", "深证", "上证", "创业板", "科创"}) {
        if (name.contains(QString::fromUtf8(word)))
            return true;
    }
    return false;
}

struct ToolColors
{
    QColor normal, active, checked, separator, background;
};

ToolColors toolColors()
{
    switch (skinIndex) {
    case 0:
        return {QColor("#404040"), QColor("#000000"), QColor("#000000"), QColor("#c8c8c8"), QColor("#f5f5f5")};
    case 2:
        return {QColor("#aaaaaa"), QColor("#ffffff"), QColor("#000000"), QColor("#4a4a4a"), QColor("#1f1f1f")};
    default:
        return {QColor("#aaaaaa"), QColor("#ffffff"), QColor("#000000"), QColor("#555555"), QColor("#300000")};
    }
}

QIcon tintedIcon(const QString &path, int size, const ToolColors &colors)
{
    // The shared chart-page icons may not be in this build.
    if (!QFile::exists(path))
        return QIcon();
    const QSize pixels(size, size);
    QIcon icon;
    const QPixmap normal = renderTintedSvgIcon(path, pixels, colors.normal);
    if (normal.isNull())
        return QIcon();
    icon.addPixmap(normal, QIcon::Normal, QIcon::Off);
    icon.addPixmap(renderTintedSvgIcon(path, pixels, colors.active), QIcon::Active, QIcon::Off);
    icon.addPixmap(renderTintedSvgIcon(path, pixels, colors.checked), QIcon::Normal, QIcon::On);
    icon.addPixmap(renderTintedSvgIcon(path, pixels, colors.checked), QIcon::Active, QIcon::On);
    return icon;
}

} // namespace

void CustomPage::buildToolBar()
{
    periodBar = new QToolBar(chartHost);
    periodBar->setObjectName(QStringLiteral("stoneRoomPeriodBar"));
    periodBar->setMovable(false);
    periodBar->setFloatable(false);
    periodBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    periodGroup = new QActionGroup(this);
    periodGroup->setExclusive(true);
    for (int id = 0; id < 10; ++id) {
        QAction *action = periodBar->addAction(QString::fromUtf8(periodLabels[id]));
        action->setCheckable(true);
        action->setData(id);
        periodGroup->addAction(action);
        periodActions << action;
    }
    periodActions.at(5)->setChecked(true);
    periodBar->addSeparator();
    auto tool = [this](const QString &tip, bool checkable) {
        auto *action = new QAction(this);
        action->setToolTip(tip);
        action->setCheckable(checkable);
        return action;
    };
    favoriteAction = tool(QStringLiteral("自选"), true);
    drawingAction = tool(QStringLiteral("绘图"), true);
    chanAction = tool(QStringLiteral("缠论"), false);
    labaAction = tool(QStringLiteral("Tarrow线"), true);
    roadAction = tool(QStringLiteral("股道线"), false);
    periodBar->addAction(favoriteAction);
    periodBar->addAction(drawingAction);
    periodBar->addAction(chanAction);
    periodBar->addAction(labaAction);
    periodBar->addAction(roadAction);
    auto *spacer = new QWidget(periodBar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    spacerAction = periodBar->addWidget(spacer);
    detachAction = tool(QStringLiteral("独立窗口"), false);
    periodBar->addAction(detachAction);

    connect(periodGroup, &QActionGroup::triggered, this, [this](QAction *action) {
        if (web2ChartEnabled)
            selectPeriod(action ? action->data().toInt() : 5);
    });
    connect(favoriteAction, &QAction::toggled, this, &CustomPage::requestFavoritePanel);
    connect(drawingAction, &QAction::toggled, this, &CustomPage::onDrawingToggled);
    connect(chanAction, &QAction::triggered, this, [this] {
        if (web2ChartEnabled && view)
            view->setDrawTool(12);
    });
    connect(labaAction, &QAction::toggled, this, [this](bool on) {
        if (web2ChartEnabled && view)
            view->setLabaLineEnabled(on);
    });
    connect(roadAction, &QAction::triggered, this, [this] {
        if (web2ChartEnabled && view)
            view->setDrawTool(10);
    });
    connect(detachAction, &QAction::triggered, this, &CustomPage::detachWindowRequested);
}

void CustomPage::buildHeader()
{
    const double s = uiScaleFactor > 0 ? uiScaleFactor : 1.0;
    stockHeader = new QWidget(chartHost);
    stockHeader->setObjectName(QStringLiteral("stoneRoomStockHeader"));
    stockHeader->setFixedHeight(std::max(1, int(s * 30)));
    auto *layout = new QHBoxLayout(stockHeader);
    layout->setContentsMargins(10, 0, 6, 0);
    layout->setSpacing(std::max(1, int(s * 3)) + 6);
    auto label = [&](int bottomMargin) {
        auto *l = new QLabel(QStringLiteral("--"), stockHeader);
        l->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
        l->setContentsMargins(0, 0, 0, bottomMargin);
        layout->addWidget(l, 0, Qt::AlignBottom);
        return l;
    };
    codeLabel = label(0);
    nameLabel = label(3);
    priceLabel = label(0);
    changeLabel = label(6);
    percentLabel = label(6);
    layout->addStretch();
}

QList<QLabel *> CustomPage::headerLabels() const
{
    return {codeLabel, nameLabel, priceLabel, changeLabel, percentLabel};
}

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
    if (!view)
        return;
    if (first) {
        // Skin to chart theme: light 1 on white, gray 2, dark (and any
        // other) 0 on black.
        if (skinIndex == 0)
            view->setTheme(1, QColor("#ffffff"));
        else if (skinIndex == 2)
            view->setTheme(2, QColor("#151515"));
        else
            view->setTheme(0, QColor("#000000"));
    }
    chartFeed->setView(view);
    setUpView();
}

void CustomPage::setUpView()
{
    view->setShowPeriodLabel(true);
    if (!viewSignalsConnected) {
        viewSignalsConnected = true;
        connect(view, &ChartView::periodChanged, this, [this] { syncPeriodAction(); });
        connect(view, &ChartView::latestDailyChanged, this,
                [this](const QString &, const QString &symbol, const QString &name, double close, double, double) {
                    onLatestDailyChanged(symbol, name, close);
                });
        connect(view, &ChartView::addToFavoritePoolRequested, this, &CustomPage::addToFavoritePoolRequested);
        connect(view, &ChartView::chanGlobalEnabledChanged, this, [this](bool enabled) {
            chanAction->setEnabled(enabled);
            chanAction->setToolTip(enabled ? QStringLiteral("缠论") : QStringLiteral("缠论已关闭，按 Tab 开启"));
        });
    }
    view->setRealtimeRequestMode(true);
    view->setRealtimeFollow(true);
    view->setMinVisibleCount(80);
    if (chartSettings) {
        bool ok = false;
        const int period = chartSettings->value(keyPeriod, 5).toInt(&ok);
        if (ok && period >= 0 && period <= 9)
            view->setPeriod(period);
        view->setInitialVisibleCount(clampVisibleCount(chartSettings->value(keyVisibleCount, 420)));
        setStock(chartSettings->value(keyCode).toString().trimmed(), chartSettings->value(keyName).toString().trimmed(),
                 QString());
    } else {
        setStock(QString(), QString(), QString());
    }
    applyTheme();
}

void CustomPage::applyTheme()
{
    const ToolColors colors = toolColors();
    const double s = uiScaleFactor > 0 ? uiScaleFactor : 1.0;
    const int icon = std::max(14, int(s * 16));
    const struct
    {
        QAction *action;
        const char *path;
        const char *fallback;
    } tools[] = {{favoriteAction, ":/icon/svg/favorite.svg", "自选"},
                 {drawingAction, ":/icon/svg/drawing.svg", "绘图"},
                 {chanAction, ":/icon/svg/chan.svg", "缠论"},
                 {labaAction, ":/icon/svg/dragon.svg", "Tarrow"},
                 {roadAction, ":/icon/svg/road.svg", "股道"},
                 {detachAction, ":/icon/svg/external-link.svg", "独立"}};
    for (const auto &tool : tools) {
        const QIcon tinted = tintedIcon(QString::fromUtf8(tool.path), icon, colors);
        tool.action->setIcon(tinted);
        // Without its icon the button still says what it does.
        tool.action->setText(tinted.isNull() ? QString::fromUtf8(tool.fallback) : QString());
    }
    periodBar->setIconSize(QSize(icon, icon));
    periodBar->setStyleSheet(QStringLiteral("QToolBar#stoneRoomPeriodBar{border-radius:0px;background:%2;}"
                                            "QToolBar#stoneRoomPeriodBar::separator{background:%1;width:1px;margin:4px 2px;}")
                                 .arg(colors.separator.name(), colors.background.name()));
    for (QAction *action : periodActions) {
        if (QWidget *button = periodBar->widgetForAction(action))
            button->setFixedSize(std::max(1, int(30 * s)), std::max(1, int(22 * s) - 2));
    }
    if (view) {
        if (skinIndex == 0)
            view->setTheme(1, QColor("#ffffff"));
        else if (skinIndex == 2)
            view->setTheme(2, QColor("#151515"));
        else
            view->setTheme(0, QColor("#000000"));
    }
    refreshHeader();
}

void CustomPage::applyRealtimeSource()
{
    if (web2ChartEnabled && view)
        chartFeed->applyRealtimeSource();
}

void CustomPage::setFavoritePanelChecked(bool checked)
{
    const bool blocked = favoriteAction->blockSignals(true);
    favoriteAction->setChecked(checked);
    favoriteAction->blockSignals(blocked);
}

void CustomPage::setDetachActionVisible(bool visible)
{
    detachAction->setVisible(visible);
    spacerAction->setVisible(visible);
}

QString CustomPage::currentCode() const
{
    return view ? view->code().trimmed() : QString();
}

QString CustomPage::currentName() const
{
    return view ? view->name().trimmed() : QString();
}

void CustomPage::showStock(const QString &code, const QString &name, const QString &market)
{
    setStock(code, name, market);
}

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

    for (QWidget *widget : {static_cast<QWidget *>(this), window(), chartHost, chartArea, static_cast<QWidget *>(view.data())}) {
        if (widget)
            widget->unsetCursor();
    }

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

    latestDaily.symbol = code.trimmed().toUpper();
    latestDaily.name = name;
    latestDaily.close = 0;
    latestDaily.known = false;
    if (view->code() == code && view->name() == name) {
        syncPeriodAction();
        refreshHeader();
        return;
    }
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

void CustomPage::onKeyWizardSearch(const QString &type, const QString &code, const QString &name, const QString &market)
{
    if (type == QStringLiteral("个股")) {
        QString chosen = name;
        if (market.contains(QStringLiteral("指数"))) {
            const QString named = indexName(canonicalIndexCode(code, true));
            if (!named.isEmpty())
                chosen = named;
        }
        if (web2ChartEnabled)
            setStock(code, chosen, market);
        emit telltdx(code);
        return;
    }
    if (web2ChartEnabled && view)
        runChartCommand(type);
}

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
        view->stepBars(-1);
    } else if (command == QStringLiteral("后一日")) {
        view->stepBars(1);
    } else if (periods.contains(command)) {
        selectPeriod(periods.value(command));
    }
}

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
        chartSettings->sync();
    }
    syncPeriodAction();
}

void CustomPage::syncPeriodAction()
{
    if (!periodGroup || periodActions.isEmpty())
        return;
    const int period = view ? view->periodId() : 5;
    QAction *action = periodActions.value(period >= 0 && period <= 9 ? period : 5);
    const bool blocked = periodGroup->blockSignals(true);
    action->setChecked(true);
    periodGroup->blockSignals(blocked);
}

void CustomPage::saveNavState()
{
    if (!chartSettings || !web2ChartEnabled || !view)
        return;
    const QString code = view->code();
    QString name = view->name();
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
    if (view->barCount() > 0) {
        chartSettings->setValue(keyVisibleCount, clampVisibleCount(view->visibleCount()));
        chartSettings->sync();
    }
}

void CustomPage::onLatestDailyChanged(const QString &symbol, const QString &name, double close)
{
    latestDaily.symbol = symbol.trimmed().toUpper();
    latestDaily.name = name.trimmed();
    latestDaily.close = close;
    latestDaily.known = true;
    refreshHeader();
}

void CustomPage::onDrawingToggled(bool checked)
{
    // The floating drawing palette comes with the chart pages' shared tool
    // bar; until then the action only keeps its state.
    Q_UNUSED(checked)
}

void CustomPage::refreshHeader()
{
    if (!codeLabel || !nameLabel || !priceLabel || !changeLabel || !percentLabel)
        return;
    const double s = uiScaleFactor > 0 ? uiScaleFactor : 1.0;
    const int large = std::max(1, int(19 * s));
    const int small = std::max(1, int(12 * s));
    const bool light = skinIndex == 0;
    const QString neutral = skinColorTable.neutralTextColor.isValid() ? skinColorTable.neutralTextColor.name()
                                                                        : QStringLiteral("#aaaaaa");
    const QString codeColor = light ? neutral : QStringLiteral("#ffb20c");
    const QString nameColor = light ? QStringLiteral("#404040") : QStringLiteral("#aaaaaa");
    codeLabel->setStyleSheet(QStringLiteral("color: %1; font-size: %2px; font-weight: 900;").arg(codeColor).arg(large));
    nameLabel->setStyleSheet(QStringLiteral("color: %1; font-size: %2px; font-weight: 400;").arg(nameColor).arg(small));
    priceLabel->setProperty("xBaseStyle", QStringLiteral("font-size: %1px; font-weight: 900;").arg(large));
    for (QLabel *label : {changeLabel, percentLabel})
        label->setProperty("xBaseStyle", QStringLiteral("font-size: %1px; font-weight: 700;").arg(small));

    QString headerCode = view ? view->code().trimmed().toUpper() : QString();
    if (headerCode.isEmpty())
        headerCode = latestDaily.symbol;
    const QString lookup = view && view->isIndexView() ? view->indexSymbol().trimmed().toUpper() : headerCode;
    QString six = headerCode;
    if (six.startsWith(QLatin1String("SH")) || six.startsWith(QLatin1String("SZ")))
        six = six.mid(2);
    QString headerName = latestDaily.name;

    bool figures = false;
    double price = 0;
    double change = 0;
    double percent = 0;
    {
        QReadLocker lock(&stockTableLock);
        const Stock *record = nullptr;
        QString foundKey;
        const auto index = indexMap.find(lookup);
        if (index != indexMap.end()) {
            record = &index->second;
            foundKey = lookup;
        } else {
            const auto stock = stockMap.find(six);
            if (stock != stockMap.end()) {
                record = &stock->second;
                foundKey = six;
            }
        }
        if (record) {
            const QString stepTwoCode = headerCode;
            headerCode = foundKey;
            if (headerName.isEmpty())
                headerName = record->name;
            price = latestDaily.known && latestDaily.symbol == stepTwoCode ? latestDaily.close : record->currentPrice;
            const double previous = record->preclose;
            // Without a previous close there is no change to show.
            if (previous > 0.000001 && price > 0.000001) {
                change = price - previous;
                percent = change / previous * 100;
                figures = true;
            }
        }
    }
    codeLabel->setText(headerCode.isEmpty() ? QStringLiteral("--") : headerCode);
    nameLabel->setText(headerName.isEmpty() ? QStringLiteral("--") : headerName);
    QString color = neutral;
    if (figures) {
        priceLabel->setText(QString::number(price, 'f', 2));
        changeLabel->setText((change > 0.000001 ? QStringLiteral("+") : QString()) + QString::number(change, 'f', 2));
        percentLabel->setText((percent > 0.000001 ? QStringLiteral("(+") : QStringLiteral("("))
                              + QString::number(percent, 'f', 2) + QStringLiteral("%)"));
        if (percent > 0.000001)
            color = QStringLiteral("#f23645");
        else if (percent < -0.000001)
            color = skinColorTable.fallColor.name();
    } else {
        for (QLabel *label : {priceLabel, changeLabel, percentLabel})
            label->setText(QStringLiteral("--"));
    }
    for (QLabel *label : {priceLabel, changeLabel, percentLabel})
        label->setStyleSheet(QStringLiteral("color: %1; %2").arg(color, label->property("xBaseStyle").toString()));
}
