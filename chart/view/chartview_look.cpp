// The look of a chart view for its theme, and the small things it remembers
// for the user.

#include "chartview.h"

#include "crosshairinfowidget.h"
#include "globals.h"
#include "iconresources.h"
#include "infobarwidget.h"
#include "kchartwidget.h"
#include "klinecolorscheme.h"
#include "stocktable.h"
#include "stockwatermark.h"
#include "subchartwidget.h"
#include "svgicons.h"
#include "tdxblockfile.h"

#include <QApplication>
#include <QCursor>
#include <QFrame>
#include <QReadLocker>
#include <QSettings>
#include <QSplitter>
#include <QToolButton>

#include <algorithm>
#include <cmath>

// The icons live in this static library: their registration is pulled in by
// name, outside any namespace.
static void initChartViewIcons()
{
    Q_INIT_RESOURCE(chartviewicons);
    initIconResources(); // the gear is shared with the top bar
}

namespace {

// One theme's colours for the splitters and the template bar. The returns in themeColors fill the
// fields by position, so the field order here and the value order there must change together;
// since all are QColor, a swap would still compile.
struct ThemeColors
{
    QColor line;       // splitter handles, separator lines, checked template button
    QColor buttonText; // template buttons
    QColor checkedText;
    QColor icon;
    QColor activeIcon;
};

// Themes 1 and 2 have palettes of their own; any other number falls to the default one, so a
// caller gets a full set whatever themeMode holds.
ThemeColors themeColors(int theme)
{
    switch (theme) {
    case 1:
        return {QColor(QStringLiteral("#dcdcdc")), QColor(QStringLiteral("#404040")), QColor(QStringLiteral("#000000")),
                QColor(QStringLiteral("#404040")), QColor(QStringLiteral("#000000"))};
    case 2:
        return {QColor(QStringLiteral("#3A3A3A")), QColor(180, 180, 180), QColor(QStringLiteral("#ffffff")),
                QColor(QStringLiteral("#aaaaaa")), QColor(QStringLiteral("#ffffff"))};
    default:
        return {QColor(QStringLiteral("#600000")), QColor(180, 180, 180), QColor(QStringLiteral("#ffffff")),
                QColor(QStringLiteral("#800000")), QColor(QStringLiteral("#ffffff"))};
    }
}

// Gives "#rrggbb" for use in style sheets; an alpha value in the colour is dropped.
QString colorText(const QColor &c)
{
    return c.name(QColor::HexRgb);
}

// A QPointer turns null when its view is destroyed, so the dead entries stay in the registry until
// this removes them. It shifts the elements, so it must not run while the registry itself is being
// iterated.
void pruneChartViewRegistry()
{
    chartViewRegistry.erase(std::remove_if(chartViewRegistry.begin(), chartViewRegistry.end(),
                                           [](const QPointer<ChartView> &v) { return v.isNull(); }),
                            chartViewRegistry.end());
}

} // namespace

void ChartView::applySplitterStyle()
{
    // The template is built once and never changed: arg() returns a new string, and its one value
    // fills both %1 places, so vertical and horizontal handles share the theme's line colour.
    static const QString sheet = QStringLiteral("\n"
                                                "        QSplitter::handle:vertical {\n"
                                                "            background-color: %1;\n"
                                                "            height: 2px;\n"
                                                "            margin: 0px;\n"
                                                "        }\n"
                                                "\n"
                                                "        QSplitter::handle:horizontal {\n"
                                                "            background-color: %1;\n"
                                                "            width: 2px;\n"
                                                "            margin: 0px;\n"
                                                "        }\n"
                                                "\n"
                                                "        QSplitter > QWidget {\n"
                                                "            padding: 0px;\n"
                                                "            background: transparent;\n"
                                                "        }\n"
                                                "    ");
    const QString style = sheet.arg(colorText(themeColors(themeMode).line));
    for (QSplitter *splitter : {mainSplitter, subSplitter}) {
        if (!splitter)
            continue;
        splitter->setStyleSheet(style);
        // A width set on the splitter outranks the sheet; the handles are
        // the sheet's 2 px.
        splitter->setHandleWidth(-1);
    }
}

// Restyles the bar from themeMode and the application's "uiScale" property. A property that is
// absent, not a number, zero or negative counts as scale 1. Each widget is checked for null, so
// this can run while only some of them exist.
void ChartView::applyTemplateBarTheme()
{
    bool ok = false;
    double s = qApp ? qApp->property("uiScale").toDouble(&ok) : 0.0;
    if (!ok || s <= 0)
        s = 1.0;
    // The icon resources must be registered before the ":/icon/svg" paths below are opened.
    initChartViewIcons();
    // Without a bar to measure, the height is 20 px at scale 1, so 30 px at scale 1.5.
    const int h = templateBar ? templateBar->height() : std::max(1, int(std::lround(s * 20)));
    const ThemeColors colors = themeColors(themeMode);
    const QString buttonSheet =
        QStringLiteral("QToolButton{color:%1;background:transparent;border:none;padding:0 6px;}"
                       "QToolButton:hover{text-decoration:underline;}"
                       "QToolButton:checked{background:%2;color:%3;border-radius:0px;text-decoration:none;"
                       "font-weight:600;}")
            .arg(colorText(colors.buttonText), colorText(colors.line), colorText(colors.checkedText));

    const int r16 = int(std::lround(s * 16));
    const int r4 = int(std::lround(s * 4));
    // The icon side is the scaled 16 px, kept a scaled 4 px smaller than the bar but never under
    // 12. At scale 1 a 20 px bar gives min(16, 16) = 16, and a 14 px bar gives min(16, max(12,
    // 10)) = 12.
    const int n = std::min(std::max(12, r16), std::max(12, h - std::max(1, r4)));
    const auto styleIconButton = [&](QToolButton *button, const QString &svg) {
        if (!button)
            return;
        button->setStyleSheet(QStringLiteral("QToolButton{background:transparent;border:none;padding:0px;}"
                                             "QToolButton:hover{background:transparent;}"
                                             "QToolButton:pressed{background:transparent;}"));
        button->setIcon(tintedSvgIcon(svg, QSize(n, n), colors.icon, colors.activeIcon));
        button->setIconSize(QSize(n, n));
        // The button is a square as high as the bar, so the whole square takes clicks and not just
        // the smaller icon.
        button->setFixedSize(h, h);
        button->setCursor(Qt::PointingHandCursor);
    };
    styleIconButton(newTemplateButton, QStringLiteral(":/icon/svg/plus.svg"));
    styleIconButton(mainIndicatorButton, QStringLiteral(":/icon/svg/settings.svg"));

    if (templateButtonHost) {
        templateButtonHost->setFixedHeight(h);
        // findChildren searches at every depth, so buttons in nested containers are styled too,
        // but only those that exist at the time of the call.
        const QList<QToolButton *> buttons = templateButtonHost->findChildren<QToolButton *>();
        for (QToolButton *button : buttons) {
            button->setStyleSheet(buttonSheet);
            button->setFixedHeight(h);
        }
    }
    const QString lineSheet = QStringLiteral("QFrame{background:%1;border:none;}").arg(colorText(colors.line));
    if (topLine)
        topLine->setStyleSheet(lineSheet);
    if (bottomLine)
        bottomLine->setStyleSheet(lineSheet);
    if (templateBar) {
        // Themes 1 and 2 have a fixed strip colour; the others take the view's own background.
        const QColor strip = themeMode == 1   ? QColor(QStringLiteral("#ffffff"))
                             : themeMode == 2 ? QColor(QStringLiteral("#151515"))
                                              : backgroundColor;
        // The QWidget selector also reaches the widgets inside the bar. The sheets set directly on
        // the buttons and lines above take precedence over this inherited one, so they keep their
        // look.
        templateBar->setStyleSheet(QStringLiteral("QWidget{background:%1;border:none;}").arg(colorText(strip)));
    }
}

KLineColorScheme ChartView::activeColorScheme() const
{
    return loadActiveColorScheme();
}

StockWatermarkStyle ChartView::watermarkStyle() const
{
    return loadWatermarkStyle();
}

// The scheme is loaded once and handed to each living view, so they all get the same one.
void ChartView::applyColorSchemeToAll()
{
    const KLineColorScheme scheme = loadActiveColorScheme();
    // The loop runs over a copy, so a view registered or removed meanwhile cannot invalidate it.
    // Each pointer is tested at its turn, which skips a view destroyed earlier in the loop.
    const QVector<QPointer<ChartView>> views = chartViewRegistry;
    for (const QPointer<ChartView> &view : views) {
        if (view)
            view->applyCandleColors(scheme);
    }
    pruneChartViewRegistry();
}

void ChartView::applyWatermarkToAll()
{
    // The style is common to the views, while the text set below is each view's own code and name.
    const StockWatermarkStyle style = loadWatermarkStyle();
    const QVector<QPointer<ChartView>> views = chartViewRegistry;
    for (const QPointer<ChartView> &view : views) {
        if (!view || !view->chart)
            continue;
        view->chart->setWatermarkStyle(style);
        view->chart->setWatermarkText(view->m_code, view->m_name);
    }
    pruneChartViewRegistry();
}

// Fills the industry, the concept and the float market value. The share count belongs to the
// chosen bar, but the price does not: it is the table's current price, or in a replay the close of
// the last shown bar. With 320,000,000 shares at 12.5 the value is 4,000,000,000 yuan, shown as
// 40亿; a value under one 亿 shows as 0亿.
void ChartView::updateInfoBarExtra(int barIndex)
{
    if (!infoBar)
        return;
    if (isIndex) {
        // Empty values clear what a stock shown earlier may have left in the bar.
        infoBar->setExtraInfo(QString(), QString(), QString(), QColor());
        return;
    }
    // The bars up to the cursor: in a replay those after it are hidden.
    const int lastShown = cutSize() - 1;
    // A negative index asks for the last bar in view. With start 100, 60 visible and 5 blank on
    // the right, that is 100 + 55 - 1 = 154.
    int i = barIndex;
    if (i < 0) {
        if (chart)
            i = chart->startIndex() + std::max(1, chart->visibleCount() - chart->rightBlankBars()) - 1;
        if (!chart || i < 0)
            i = lastShown;
    }
    // The blank space or the caller's index may reach past the cursor, so the index is capped
    // here. With no bars lastShown is -1, the share count stays 0 and the value reads "--".
    i = std::min(i, lastShown);
    const double shares = i >= 0 && i < shareCounts.size() ? shareCounts.at(i) : 0.0;

    QString industry;
    QString concept;
    float price = 0;
    {
        // The lock covers only the lookup; the values are copied out and it is released before the
        // info bar is touched. A code not in the table leaves the texts empty and the price 0.
        QReadLocker lock(&stockTableLock);
        const auto it = stockMap.find(m_code);
        if (it != stockMap.end()) {
            industry = it->second.industry;
            concept = it->second.nvt2arrs;
            price = it->second.currentPrice;
        }
    }
    // A replay's price is its cursor's close: today's would tell where the
    // stock went after it.
    if (lastShown >= 0 && (historyAnchor != 0 || (chart && chart->isLimited())))
        price = rawBars.at(lastShown).close;
    // Float market value in 亿 (10^8) yuan, whole ones; the small term keeps
    // an exact product like 12.0 from landing just below.
    const QString value = shares > 0 && price > 0
                              ? QString::number(qint64(std::floor(double(price) * shares / 100000000.0 + 0.000000001)))
                                    + QStringLiteral("亿")
                              : QStringLiteral("--");
    infoBar->setExtraInfo(industry, concept, value, conceptInk());
}

QColor ChartView::conceptInk()
{
    const QString accent = skinColorTable.accentText;
    return QColor::isValidColor(accent) ? QColor(accent) : QColor(QStringLiteral("#00a2fa"));
}

// The index is stored before the box is checked, because followCursor passes shareIndex in again
// after the cursor has moved, when the same index may have become hidden or visible.
void ChartView::setCrosshairShareIndex(int barIndex)
{
    shareIndex = barIndex;
    if (!crosshairBox)
        return;
    // Past the cursor there is no bar, whatever is loaded there.
    const double shares = barIndex >= 0 && barIndex < cutSize() ? shareCounts.value(barIndex) : 0.0;
    // The box is updated only when the count changes, so moving across bars with equal share
    // counts costs nothing. 0 stands for no known count.
    if (shares != shownShares) {
        shownShares = shares;
        crosshairBox->setFloatShares(shares);
    }
}

// The crosshair stays while the mouse is over the main chart or a visible sub chart. Hidden panes
// are passed over, as their old rectangle could still contain the mouse position.
void ChartView::hideCrosshairIfOutside()
{
    if (!chart)
        return;
    const QPoint cursor = QCursor::pos();
    if (chart->rect().contains(chart->mapFromGlobal(cursor)))
        return;
    for (SubChartWidget *pane : subCharts) {
        if (pane->isVisible() && pane->rect().contains(pane->mapFromGlobal(cursor)))
            return;
    }
    chart->hideCrosshair();
}

void ChartView::saveLastDrawStyle(const QColor &color, int lineWidth, int penStyle)
{
    if (!chartSettings)
        return;
    // Stored as "#rrggbb", so transparency is not remembered.
    chartSettings->setValue(QStringLiteral("Chart/Draw/LastColor"), color.name(QColor::HexRgb));
    chartSettings->setValue(QStringLiteral("Chart/Draw/LastLineWidth"), lineWidth);
    chartSettings->setValue(QStringLiteral("Chart/Draw/LastPenStyle"), penStyle);
    // Writes the three values to permanent storage now instead of leaving it to QSettings' own
    // later write.
    chartSettings->sync();
}

void ChartView::saveCrosshairDockOffset(const QPoint &offset)
{
    if (chartSettings)
        chartSettings->setValue(QStringLiteral("Chart/CrosshairInfoDockOffset"), offset);
}

// Indexes are not accepted. The block file gets the last six characters of the code, so "sh600000"
// goes in as "600000", and a shorter code goes in whole. The write does not depend on the chart,
// which only shows the result; its second notice covers both a stock already in the pool and a
// failed write, as the single bool does not tell them apart.
void ChartView::addCurrentToBackupPool()
{
    if (m_code.isEmpty() || isIndex)
        return;
    const bool added = writeTdxBlockFile(QStringLiteral("bbc"), m_code.right(6));
    if (chart)
        chart->setNoticeText(added ? QStringLiteral("已添加到备标池") : QStringLiteral("备标池已存在或写入失败"));
}
