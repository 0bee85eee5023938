/*
 * Lays out up to three web views in nested splitters, with a candlestick chart taking the middle
 * place when web2ChartEnabled is on, and loads each view from a stored web address or local path.
 * rebuildPlugins makes the windows, hands them their sources, places them, loads them and connects
 * their signals; reloadPlugins falls back to it while web1 is missing and otherwise repeats just
 * the steps whose settings changed. applyPluginLayout empties and refills the splitters and
 * records the result in placedStyle and placedChart. plugStyle, web2ChartEnabled and the customWeb
 * flags are not members of the class, so their values can change between two calls. Codes found in
 * a page go out through telltdx, and dragged splitter sizes reach the settings through a short
 * timer.
 */
#include "custompage.h"

#include "chartpagefeed.h"
#include "chartpagetoolbar.h"
#include "chartstockheader.h"
#include "chartview.h"
#include "globals.h"
#include "navshared.h"
#include "prompts.h"

#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QRegularExpression>
#include <QSettings>
#include <QShowEvent>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

const QString keyPlugStyle = QStringLiteral("Custom/plugstyle");
const QString keyWeb2Chart = QStringLiteral("Custom/web2chart");
// The first ratio splits hSplitter in layouts 1 and 2, which share it; the second splits the
// stacked pair in layout 1; the third holds the first two of three shares in layout 3.
const QString keyRatioH2 = QStringLiteral("Custom/listscaleh2");
const QString keyRatioV2 = QStringLiteral("Custom/listscalev2");
const QString keyRatioH3 = QStringLiteral("Custom/listscaleh3");

// window counts from 1 here, while pluginWindow and ViewId count from 0: the source of
// pluginWindow(0) is stored under Custom/customweb1.
QString sourceKey(int window)
{
    return QStringLiteral("Custom/customweb%1").arg(window);
}

// Gives the fallback while tradeSettings is null, so the page can be built without settings.
QVariant tradeValue(const QString &key, const QVariant &fallback)
{
    return tradeSettings ? tradeSettings->value(key, fallback) : fallback;
}

// Codes from pages reach the chart, the local link and pages only as six
// ASCII digits.
bool isSixDigitCode(const QString &code)
{
    static const QRegularExpression six(QStringLiteral("^[0-9]{6}$"));
    return six.match(code).hasMatch();
}

// The first two shares of a stored ratio. One edited past what the page
// writes (no numbers, a share outside 0..1, or two that leave a third pane
// less than nothing) reads as the default's.
void splitRatio(const QString &text, const QString &defaultText, bool thirdTakesRest, double *a, double *b)
{
    // Writes to a and b even when it then rejects the text, so the default read that follows must
    // overwrite both. With thirdTakesRest, "0.5,0.6" is rejected because the shares add up to 1.1;
    // without it the same text passes, as only the proportion of two panes counts.
    const auto read = [thirdTakesRest, a, b](const QString &value) {
        const QStringList parts = value.split(QLatin1Char(','), Qt::SkipEmptyParts);
        bool okA = false;
        bool okB = false;
        *a = parts.value(0).toDouble(&okA);
        *b = parts.value(1).toDouble(&okB);
        const auto share = [](double x) { return std::isfinite(x) && x >= 0 && x <= 1; };
        return okA && okB && share(*a) && share(*b) && (!thirdTakesRest || *a + *b <= 1);
    };
    if (!read(text))
        read(defaultText);
}

// sum must be above zero, which onSplitterMoved checks before it calls. Two decimals are kept: 333
// of 999 becomes "0.33".
QString shareText(int part, int sum)
{
    return QString::number(double(part) / double(sum), 'f', 2);
}

} // namespace

const QString CustomPage::chartViewId = QStringLiteral("nav_main");

CustomPage::CustomPage(QWidget *parent)
    : QWidget(parent)
{
    buildUi();
    chartFeed = new ChartPageFeed(QStringLiteral("[NavGateway]"), this);
    chartFeed->setActive(web2ChartEnabled);
    connect(chartFeed, &ChartPageFeed::stockHeaderRefreshRequested, this, &CustomPage::refreshHeader);
    if (QCoreApplication *app = QCoreApplication::instance()) {
        // The state is saved first, while the feed is still as the user left it. The page is the
        // context object, so the connection ends with the page and cannot reach a deleted one.
        connect(app, &QCoreApplication::aboutToQuit, this, [this] {
            saveNavState();
            chartFeed->unsubscribeAll();
            chartFeed->resetRequestState();
        });
    }
}

// Covers a page deleted while the application keeps running; after aboutToQuit it repeats the same
// two feed calls. The navigation state is not saved here.
CustomPage::~CustomPage()
{
    if (chartFeed) {
        chartFeed->unsubscribeAll();
        chartFeed->resetRequestState();
    }
}

void CustomPage::buildUi()
{
    plugStyle = tradeValue(keyPlugStyle, 3).toInt();
    // No window is in a splitter yet. These values give reloadPlugins something to compare with;
    // the first real placing comes from rebuildPlugins, which calls applyPluginLayout without
    // comparing.
    placedStyle = plugStyle;
    placedChart = web2ChartEnabled;

    hSplitter = new QSplitter(Qt::Horizontal, this);
    vSplitter = new QSplitter(Qt::Vertical, this);
    vSplitter->hide();
    for (QSplitter *splitter : {hSplitter, vSplitter}) {
        // The panes are resized when the handle is released, so the web views and the chart are
        // not laid out again at each mouse move.
        splitter->setOpaqueResize(false);
        splitter->setChildrenCollapsible(false);
        splitter->setProperty("xNavSplitter", true);
        splitter->setHandleWidth(1);
        // Qt does not evaluate style sheet selectors again when a dynamic property changes, so the
        // splitter is polished anew for rules on xNavSplitter to apply.
        splitter->style()->unpolish(splitter);
        splitter->style()->polish(splitter);
    }
    applySplitterRatios();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(hSplitter, 1);

    chartHost = new QWidget(this);
    chartHost->setObjectName(QStringLiteral("navChartHost"));
    chartHost->setMinimumSize(260, 180);
    chartHost->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    chartHost->hide();
    auto *hostLayout = new QVBoxLayout(chartHost);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    hostLayout->setSpacing(0);
    buildToolBar();
    hostLayout->addWidget(toolRow);
    buildHeader();
    hostLayout->addWidget(header);
    chartArea = new QWidget(chartHost);
    chartArea->setObjectName(QStringLiteral("navChartArea"));
    hostLayout->addWidget(chartArea, 1);

    toolRow->setVisible(web2ChartEnabled);

    // Each drag restarts this single shot, so a run of drags ends in one write. Its timeout is
    // connected in connectPageSignals, not here.
    ratioSaveTimer = new QTimer(this);
    ratioSaveTimer->setSingleShot(true);
    ratioSaveTimer->setInterval(300);
}

// Null for an index outside 0..2 and for a window not made yet, so callers have to test the
// result.
WebView2Wrapper *CustomPage::pluginWindow(int index) const
{
    switch (index) {
    case 0:
        return web1;
    case 1:
        return web2;
    case 2:
        return web3;
    default:
        return nullptr;
    }
}

// The window stays a hidden child of the page until applyPluginLayout puts it in a splitter.
// Object names count from 1: id 0 becomes navPlugin1.
WebView2Wrapper *CustomPage::makePluginWindow(ViewId id)
{
    auto *window = new WebView2Wrapper(id, this);
    window->setObjectName(QStringLiteral("navPlugin%1").arg(id + 1));
    window->hide();
    return window;
}

// Call it after the windows are made: updateFetchSources passes over null windows, so one made
// later needs another call before it loads a page.
void CustomPage::readSources()
{
    source1 = tradeValue(sourceKey(1), QString()).toString();
    source2 = tradeValue(sourceKey(2), QString()).toString();
    source3 = tradeValue(sourceKey(3), QString()).toString();
    updateFetchSources();
}

void CustomPage::updateFetchSources()
{
    const QStringList sources{source1, source2, source3};
    for (int i = 0; i < 3; ++i) {
        WebView2Wrapper *window = pluginWindow(i);
        if (!window)
            continue;
        window->setFetchSources(sources);
        // Each window's messages go to its own source only.
        window->setPostSource(sources.at(i));
    }
}

// With the chart on, Qt gives windows 1 and 3 no focus by Tab or click. Window 2 is left out, as
// the chart stands in its place then.
void CustomPage::updateFocusPolicies()
{
    for (WebView2Wrapper *window : {web1.data(), web3.data()}) {
        if (window)
            window->setFocusPolicy(web2ChartEnabled ? Qt::NoFocus : Qt::StrongFocus);
    }
}

// The order matters: windows exist before readSources hands them their sources, and they have
// their sources before loadSource navigates. Windows that already exist are kept, so a second call
// lays them out and loads them again instead of making new ones.
void CustomPage::rebuildPlugins()
{
    toolRow->placeLineActions();
    toolRow->rebuildCommonToolActions();
    toolRow->applyTheme();
    keepDetachLast();
    web2ChartEnabled = tradeValue(keyWeb2Chart, web2ChartEnabled).toBool();
    chartFeed->setActive(web2ChartEnabled);

    if (!web1)
        web1 = makePluginWindow(0);
    if (!web3)
        web3 = makePluginWindow(2);
    if (web2ChartEnabled)
        ensureChart();
    else if (!web2)
        web2 = makePluginWindow(1);
    readSources();
    updateFocusPolicies();

    applyPluginLayout();

    loadSource(web1, source1, false);
    if (!web2ChartEnabled)
        loadSource(web2, source2, false);
    loadSource(web3, source3, false);

    connectPageSignals();

    if (web2ChartEnabled) {
        // The empty code asks setStock for the saved stock. The zero timer waits until control is
        // back in the event loop, after the layout is done; the second call repeats the request
        // 1.2 seconds later. Both are dropped if the page is deleted first.
        QTimer::singleShot(0, this, [this] { setStock(QString(), QString(), QString()); });
        QTimer::singleShot(1200, this, [this] { setStock(QString(), QString(), QString()); });
    }
}

// web1 serves as the mark that rebuildPlugins has run. A customWeb flag is cleared only when
// loadSource reports success, so a source whose file is missing is tried again at the next reload.
// The flag of window 2 stays set while the chart is on.
void CustomPage::reloadPlugins()
{
    if (!web1) {
        rebuildPlugins();
        return;
    }
    web2ChartEnabled = tradeValue(keyWeb2Chart, web2ChartEnabled).toBool();
    chartFeed->setActive(web2ChartEnabled);
    updateFocusPolicies();
    if (plugStyle != placedStyle || web2ChartEnabled != placedChart)
        applyPluginLayout();

    // Read after the layout step, so a window 2 that applyPluginLayout has just made counts as
    // present too.
    const bool hadWeb2 = web2;
    if (customWeb1Changed) {
        source1 = tradeValue(sourceKey(1), QString()).toString();
        updateFetchSources();
        if (loadSource(web1, source1, false))
            customWeb1Changed = false;
    }
    if (customWeb2Changed && !web2ChartEnabled && hadWeb2) {
        source2 = tradeValue(sourceKey(2), QString()).toString();
        updateFetchSources();
        if (loadSource(web2, source2, false))
            customWeb2Changed = false;
    }
    if (customWeb3Changed) {
        source3 = tradeValue(sourceKey(3), QString()).toString();
        updateFetchSources();
        if (loadSource(web3, source3, false))
            customWeb3Changed = false;
    }
    if (web2ChartEnabled && view)
        setStock(QString(), QString(), QString());
}

// Call it once per window, since a second call would run each handler twice. Codes from window 2
// go to telltdx alone and not to setStock, unlike those handled by onPageCode.
void CustomPage::connectWindow2(WebView2Wrapper *window)
{
    connect(window, &WebView2Wrapper::linkClicked, this, &CustomPage::onPluginLinkClicked);
    connect(window, &WebView2Wrapper::codeExtracted, this,
            [this](const QString &code) {
                if (isSixDigitCode(code))
                    emit telltdx(code, QString());
            },
            Qt::DirectConnection);
}

void CustomPage::applyPluginLayout()
{
    updateFocusPolicies();
    if (web2ChartEnabled) {
        chartHost->show();
        ensureChart();
    } else if (!web2) {
        chartFeed->unsubscribeAll();
        chartHost->hide();
        // Window 2 is made late when the chart was on until now. It is connected here because
        // connectPageSignals does its work a single time, and it is loaded silently so that a
        // missing file opens no message box in the middle of the layout.
        web2 = makePluginWindow(1);
        updateFetchSources();
        connectWindow2(web2);
        source2 = tradeValue(sourceKey(2), QString()).toString();
        updateFetchSources();
        loadSource(web2, source2, true);
    }

    // Take every window out of the splitters; the page keeps them.
    for (QSplitter *splitter : {hSplitter, vSplitter}) {
        // Counts down because setParent takes the child out of the splitter and shifts the later
        // indexes. In layout 1 one of the children of hSplitter is vSplitter itself, which goes
        // back to the page in the same way.
        for (int i = splitter->count() - 1; i >= 0; --i) {
            QWidget *child = splitter->widget(i);
            child->hide();
            child->setParent(this);
        }
    }
    vSplitter->hide();
    applySplitterRatios();

    QWidget *window2 = web2ChartEnabled ? chartHost : static_cast<QWidget *>(web2.data());
    if (!web2ChartEnabled)
        chartHost->hide();
    // Skips a null window, so the layout also works before web1 and web3 are made. show is needed
    // because the loop above hid each child.
    auto place = [](QSplitter *splitter, QWidget *widget) {
        if (!widget)
            return;
        splitter->addWidget(widget);
        widget->show();
    };
    if (plugStyle == 1) {
        place(vSplitter, web1);
        place(vSplitter, window2);
        place(hSplitter, vSplitter);
        place(hSplitter, web3);
        // Sizes are set after the panes are placed, since QSplitter applies the list to the
        // widgets it holds at that moment.
        if (!hSizes.isEmpty())
            hSplitter->setSizes(hSizes);
        if (!vSizes.isEmpty())
            vSplitter->setSizes(vSizes);
    } else if (plugStyle == 2) {
        place(hSplitter, web1);
        place(hSplitter, window2);
        if (!hSizes.isEmpty())
            hSplitter->setSizes(hSizes);
    } else {
        // Also reached for a plugStyle outside 1..3. applySplitterRatios then leaves h3Sizes
        // empty, so the splitter keeps its own sizes, and onSplitterMoved stores nothing for
        // hSplitter.
        place(hSplitter, web1);
        place(hSplitter, window2);
        place(hSplitter, web3);
        if (!h3Sizes.isEmpty())
            hSplitter->setSizes(h3Sizes);
    }

    placedStyle = plugStyle;
    placedChart = web2ChartEnabled;
    toolRow->setVisible(web2ChartEnabled);
    if (!web2ChartEnabled) {
        toolRow->hidePalette();
        chartFeed->unsubscribeAll();
        chartFeed->resetRequestState();
        feedStopped = true;
    }
    syncPeriodAction();
}

// Fills only the lists that the current plugStyle uses and leaves the others empty, which
// applyPluginLayout takes as "set no sizes". Call it again after plugStyle changes.
void CustomPage::applySplitterRatios()
{
    const QString twoPanes = QStringLiteral("0.3,0.7");
    const QString threePanes = QStringLiteral("0.3,0.3");
    ratioH2 = tradeValue(keyRatioH2, twoPanes).toString();
    ratioV2 = tradeValue(keyRatioV2, twoPanes).toString();
    ratioH3 = tradeValue(keyRatioH3, threePanes).toString();
    hSizes.clear();
    h3Sizes.clear();
    vSizes.clear();
    // Shares of the page's width; before the page has one, of a nominal
    // width: the splitter keeps the proportions.
    const int width = this->width() > 0 && isVisible() ? this->width() : 1000;
    double a = 0;
    double b = 0;
    if (plugStyle == 1) {
        splitRatio(ratioH2, twoPanes, false, &a, &b);
        hSizes = {int(a * width), int(b * width)};
        splitRatio(ratioV2, twoPanes, false, &a, &b);
        // The width scales this vertical split too, as only the proportion counts: "0.25,0.75" at
        // width 1000 gives 250 and 750, whatever the height.
        vSizes = {int(a * width), int(b * width)};
        vSplitter->setSizes(vSizes);
    } else if (plugStyle == 2) {
        splitRatio(ratioH2, twoPanes, false, &a, &b);
        hSizes = {int(a * width), int(b * width)};
    } else if (plugStyle == 3) {
        splitRatio(ratioH3, threePanes, true, &a, &b);
        // The third pane takes what is left: "0.25,0.25" at width 1000 gives 250, 250 and 500.
        // splitRatio has made sure that the rest is not negative.
        h3Sizes = {int(a * width), int(b * width), int((1 - a - b) * width)};
    }
}

// True means that navigate was called, not that the page has loaded. An empty source returns false
// without a message box; silent suppresses the box for a missing file only.
bool CustomPage::loadSource(WebView2Wrapper *window, const QString &source, bool silent)
{
    if (!window || source.isEmpty())
        return false;
    if (isHttpUrl(source)) {
        window->navigate(QUrl(source.trimmed()));
        return true;
    }
    const QString path = QDir::toNativeSeparators(source);
    if (QFileInfo::exists(path)) {
        window->navigate(QUrl::fromLocalFile(QDir::fromNativeSeparators(path)));
        return true;
    }
    if (!silent)
        Prompts::instance().warning(this, QStringLiteral("错误"), QStringLiteral("文件不存在:\n") + path);
    return false;
}

// id picks the window that navigates, counted from 0. Web addresses are followed as they are;
// anything else is taken as a path relative to the folder of source1, whichever window id names.
void CustomPage::onPluginLinkClicked(ViewId id, const QString &url)
{
    WebView2Wrapper *target = nullptr;
    if (id == 0) {
        target = web1;
    } else if (id == 1) {
        if (web2ChartEnabled || !web2)
            return;
        target = web2;
    } else if (id == 2) {
        target = web3;
    }
    if (!target)
        return;
    if (isHttpUrl(url)) {
        target->navigate(QUrl(url.trimmed()));
        return;
    }

    // A page file beside window 1's page: the link cannot leave that folder
    // nor name anything but a page.
    const QString relative = QUrl::fromPercentEncoding(url.toUtf8());
    // canonicalFilePath is empty when the folder does not exist, as when source1 is a web address,
    // and the link is then refused. The link was percent-decoded first, so the checks below see
    // "..%2Fa.html" as "../a.html".
    const QString folder = QFileInfo(QFileInfo(QDir::fromNativeSeparators(source1)).path()).canonicalFilePath();
    const QString relativeSlashes = QDir::fromNativeSeparators(relative);
    if (folder.isEmpty() || relativeSlashes.isEmpty() || QDir::isAbsolutePath(relativeSlashes)
        || relativeSlashes.startsWith(QLatin1Char('/')) || relativeSlashes.contains(QLatin1Char(':'))) {
        qDebug().noquote() << "[Nav] jump link refused:" << url;
        return;
    }
    // cleanPath resolves ".." before the prefix is compared: in folder C:/nav, "../other/a.html"
    // becomes C:/other/a.html and is refused. The slash added to the folder keeps C:/nav2 from
    // matching C:/nav.
    const QString joined = QDir::cleanPath(QDir(folder).filePath(relativeSlashes));
    const QString suffix = QFileInfo(joined).suffix().toLower();
    if (!joined.startsWith(folder + QLatin1Char('/'))
        || (suffix != QLatin1String("html") && suffix != QLatin1String("htm"))) {
        qDebug().noquote() << "[Nav] jump link refused:" << url;
        return;
    }
    const QString canonical = QFileInfo(joined).canonicalFilePath();
    if (canonical.isEmpty()) {
        // The box holds every window, and a page can jump in a loop (or
        // reload and jump again): it is shown for the user's own click in
        // window 1 only, once.
        if (web1 && web1->takeUserGesture())
            Prompts::instance().warning(this, QStringLiteral("错误"),
                                        QStringLiteral("文件不存在:\n") + QDir::toNativeSeparators(joined));
        else
            qDebug().noquote() << "[Nav] jump link to a missing page, no click asked for it:" << url.left(200);
        return;
    }
    // A link through a symbolic link out of the folder counts as outside.
    if (!canonical.startsWith(folder + QLatin1Char('/'))) {
        qDebug().noquote() << "[Nav] jump link refused:" << url;
        return;
    }
    target->navigate(QUrl::fromLocalFile(canonical));
}

void CustomPage::connectPageSignals()
{
    // rebuildPlugins can run more than once, and connecting again would double each code and each
    // saved drag. web1 and web3 must exist by now.
    if (pageSignalsConnected)
        return;
    pageSignalsConnected = true;
    connect(hSplitter, &QSplitter::splitterMoved, this, [this] { onSplitterMoved(hSplitter); }, Qt::DirectConnection);
    connect(vSplitter, &QSplitter::splitterMoved, this, [this] { onSplitterMoved(vSplitter); }, Qt::DirectConnection);
    connect(ratioSaveTimer, &QTimer::timeout, this, &CustomPage::onRatioSaveTimer);
    for (WebView2Wrapper *window : {web1.data(), web3.data()}) {
        connect(window, &WebView2Wrapper::linkClicked, this, &CustomPage::onPluginLinkClicked);
        connect(window, &WebView2Wrapper::codeExtracted, this, &CustomPage::onPageCode, Qt::DirectConnection);
        connect(window, &WebView2Wrapper::keyWizardInput, this, [this](const QString &text) {
            if (web2ChartEnabled)
                emit navKeyInput(text);
        });
    }
    if (web2)
        connectWindow2(web2);
}

void CustomPage::onPageCode(const QString &code)
{
    if (!isSixDigitCode(code))
        return;
    if (web2ChartEnabled)
        setStock(code, QString(), QString());
    // Digits a page shows or links to name no stock the user picked.
    emit telltdx(code, QString());
}

// Stores shares instead of pixels, so a ratio holds at another page width. Panes of 300 and 700
// give "0.30,0.70"; three panes of 250, 250 and 500 give "0.25,0.25", as applySplitterRatios works
// out the third.
void CustomPage::onSplitterMoved(QSplitter *splitter)
{
    const QList<int> sizes = splitter->sizes();
    ratioSaveTimer->stop();
    QString value;
    QString key;
    if (splitter == hSplitter && (plugStyle == 1 || plugStyle == 2) && sizes.size() >= 2) {
        const int sum = sizes.at(0) + sizes.at(1);
        if (sum > 0) {
            value = shareText(sizes.at(0), sum) + QLatin1Char(',') + shareText(sizes.at(1), sum);
            key = keyRatioH2;
        }
    } else if (splitter == hSplitter && plugStyle == 3 && sizes.size() >= 3) {
        const int sum = sizes.at(0) + sizes.at(1) + sizes.at(2);
        if (sum > 0) {
            value = shareText(sizes.at(0), sum) + QLatin1Char(',') + shareText(sizes.at(1), sum);
            key = keyRatioH3;
        }
    } else if (splitter == vSplitter && sizes.size() >= 2) {
        const int sum = sizes.at(0) + sizes.at(1);
        if (sum > 0) {
            value = shareText(sizes.at(0), sum) + QLatin1Char(',') + shareText(sizes.at(1), sum);
            key = keyRatioV2;
        }
    }
    if (value.isEmpty())
        return;
    pendingRatioValue = value;
    pendingRatioKey = key;
    ratioSaveTimer->start();
}

// An empty pendingRatioValue means there is nothing to write. Without settings the value stays
// pending.
void CustomPage::onRatioSaveTimer()
{
    if (pendingRatioValue.isEmpty() || !tradeSettings)
        return;
    tradeSettings->setValue(pendingRatioKey, pendingRatioValue);
    pendingRatioValue.clear();
}

// Passes a stock to the page in window 3, and only while no chart is shown to take its place.
// Building the message with QJsonDocument escapes quotes and line breaks in reason.
void CustomPage::onStockReceived(const QString &code, const QString &reason)
{
    if (web2ChartEnabled && view)
        return;
    if (!web3 || !isSixDigitCode(code))
        return;
    const QJsonObject message{{QStringLiteral("type"), QStringLiteral("stock")},
                              {QStringLiteral("code"), code},
                              {QStringLiteral("reason"), reason}};
    web3->postWebMessageAsJson(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
}

void CustomPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Deferred so that setStock runs after Qt has finished showing the page; the empty code brings
    // the saved stock back.
    if (web2ChartEnabled && view)
        QTimer::singleShot(0, this, [this] { setStock(QString(), QString(), QString()); });
}

void CustomPage::hideEvent(QHideEvent *event)
{
    toolRow->hidePalette();
    unsetCursor();
    // A cursor set on the top-level window would otherwise stay after the page is hidden, so it is
    // cleared there as well as on the page.
    if (QWidget *top = window())
        top->unsetCursor();
    QWidget::hideEvent(event);
}
