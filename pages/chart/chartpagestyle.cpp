/*
 * Turns a skin number and a UI scale into the colours, pixel sizes and multi-state icons that
 * chart pages use. The colour and size functions are pure: they build a value from their arguments
 * and keep no state. The icon makers first make sure the SVG resources are registered, then render
 * one pixmap per tint and file it under a QIcon mode and state, so Qt picks the right one on
 * hover, check or disable. styleToolButton applies such sizes to a button, but takes its padding
 * from the global UI scale.
 */
#include "chartpagestyle.h"

#include "globals.h"
#include "iconresources.h"
#include "svgicons.h"

#include <QToolButton>
#include <QWidget>

#include <algorithm>

// The icons live in this static library: their registration is pulled in
// by name, outside any namespace.
static void registerPageIcons()
{
    Q_INIT_RESOURCE(pageicons);
}

namespace {

void initResources()
{
    // The static's initialiser runs on the first call only, so each icon maker can call this at
    // little cost.
    static const bool done = [] {
        registerPageIcons();
        initIconResources(); // the pin icons are shared with the top bar
        return true;
    }();
    Q_UNUSED(done)
}

} // namespace

namespace ChartPageIcons {
const char *const favorite = ":/icon/svg/favorite.svg";
const char *const drawing = ":/icon/svg/drawing.svg";
const char *const chan = ":/icon/svg/chan.svg";
const char *const bandLines = ":/icon/svg/dragon.svg";
const char *const roadLine = ":/icon/svg/road.svg";
const char *const panelClose = ":/icon/svg/panel-right-close.svg";
const char *const panelOpen = ":/icon/svg/panel-right-open.svg";
const char *const intraday = ":/icon/svg/waveform.svg";
const char *const singleLayout = ":/icon/svg/singlewindow.svg";
const char *const dualLayout = ":/icon/svg/columns-2.svg";
const char *const quadLayout = ":/icon/svg/grid-2x2.svg";
} // namespace ChartPageIcons

ChartPageColors chartPageColors(int skin)
{
    ChartPageColors c;
    // Set before the switch because the checked icon is black in every skin.
    c.iconChecked = QColor(QStringLiteral("#000000"));
    switch (skin) {
    case 0:
        c.iconNormal = QColor(QStringLiteral("#404040"));
        c.iconActive = QColor(QStringLiteral("#000000"));
        c.separator = QColor(QStringLiteral("#c8c8c8"));
        c.background = QColor(QStringLiteral("#f5f5f5"));
        // The view numbers its themes differently from the skins: skin 0 maps to theme 1, skin 1
        // to theme 0, and 2 stays 2. Passing the skin straight to the view would swap light and
        // dark.
        c.viewTheme = 1;
        c.viewBackground = QColor(QStringLiteral("#ffffff"));
        break;
    case 2:
        c.iconNormal = QColor(QStringLiteral("#aaaaaa"));
        c.iconActive = QColor(QStringLiteral("#ffffff"));
        c.separator = QColor(QStringLiteral("#4a4a4a"));
        c.background = QColor(QStringLiteral("#1f1f1f"));
        c.viewTheme = 2;
        c.viewBackground = QColor(QStringLiteral("#151515"));
        break;
    default: // 1 dark, and any skin we do not know
        c.iconNormal = QColor(QStringLiteral("#aaaaaa"));
        c.iconActive = QColor(QStringLiteral("#ffffff"));
        c.separator = QColor(QStringLiteral("#555555"));
        c.background = QColor(QStringLiteral("#300000"));
        c.viewTheme = 0;
        c.viewBackground = QColor(QStringLiteral("#000000"));
        break;
    }
    return c;
}

ChartPageColors marketChartWindowColors(int skin)
{
    ChartPageColors c = chartPageColors(skin);
    // Has to match the cases that fall to the default branch of chartPageColors, so an unknown
    // skin such as 7 gets the red separator along with the other dark colours.
    if (skin != 0 && skin != 2)
        c.separator = QColor(QStringLiteral("#600000"));
    return c;
}

int clampChartVisibleCount(int count)
{
    // Tested before the clamp, which would otherwise turn 0 into 80 instead of 420. Examples: 0
    // gives 420, 50 gives 80, 200 stays, 1000 gives 420.
    if (count <= 0)
        return 420;
    return std::clamp(count, 80, 420);
}

ChartPageSizes chartPageSizes(double s)
{
    ChartPageSizes z;
    // int() drops the fraction, and the lower bound applies afterwards. At s = 1.25 the icon is
    // 20, the period width 37 (from 37.5) and the padding 3 (from 3.75); at s = 0.5 the icon would
    // be 8 and is raised to 14.
    z.icon = std::max(14, int(16 * s));
    z.periodWidth = std::max(1, int(30 * s));
    // The 2 pixels come off after truncation: at s = 1.25, 27.5 becomes 27 and then 25.
    z.periodHeight = std::max(1, int(22 * s) - 2);
    z.toolWidth = std::max(1, int(38 * s));
    z.toolHeight = int(22 * s);
    z.toolPadding = std::max(2, int(3 * s));
    return z;
}

QColor dimmedIconColor(const QColor &color)
{
    // The clamp keeps each channel within the 0 to 1 range that setRgbF accepts. White at full
    // alpha becomes 0.35 grey at alpha 0.8; black stays black and fades through its alpha alone.
    const auto dim = [](double v, double f) { return std::clamp(v * f, 0.0, 1.0); };
    QColor out;
    out.setRgbF(dim(color.redF(), 0.35), dim(color.greenF(), 0.35), dim(color.blueF(), 0.35),
                dim(color.alphaF(), 0.8));
    return out;
}

QIcon makeTintedSvgIcon(const QString &path, const QSize &size, const QColor &normal, const QColor &active,
                        const QColor &checked)
{
    // Must come before the first render, since a ":/" path resolves only once its resource is
    // registered.
    initResources();
    const QPixmap off = renderTintedSvgIcon(path, size, normal);
    const QPixmap offActive = renderTintedSvgIcon(path, size, active);
    const QPixmap on = renderTintedSvgIcon(path, size, checked);
    QIcon icon;
    icon.addPixmap(off, QIcon::Normal, QIcon::Off);
    // The same "on" pixmap also serves Active and Selected, so a checked icon does not change
    // under the mouse.
    icon.addPixmap(on, QIcon::Normal, QIcon::On);
    icon.addPixmap(offActive, QIcon::Active, QIcon::Off);
    icon.addPixmap(on, QIcon::Active, QIcon::On);
    icon.addPixmap(offActive, QIcon::Selected, QIcon::Off);
    icon.addPixmap(on, QIcon::Selected, QIcon::On);
    // Without disabled pixmaps of its own, QIcon would derive a greyed one through the widget
    // style, and the tint would no longer follow the skin.
    icon.addPixmap(renderTintedSvgIcon(path, size, dimmedIconColor(normal)), QIcon::Disabled, QIcon::Off);
    icon.addPixmap(renderTintedSvgIcon(path, size, dimmedIconColor(checked)), QIcon::Disabled, QIcon::On);
    return icon;
}

QIcon makePinIcon(const QSize &size, int skin)
{
    // Only skin 0 is light here; any other number takes the dark skins' colours, in line with the
    // default branch of chartPageColors.
    const QColor normal(skin != 0 ? "#aaaaaa" : "#404040");
    const QColor strong(skin != 0 ? "#ffffff" : "#000000");
    initResources();
    const QString off = QStringLiteral(":/icon/svg/pin-off.svg");
    const QString on = QStringLiteral(":/icon/svg/pin-on.svg");
    const QPixmap pinned = renderTintedSvgIcon(on, size, strong);
    const QPixmap hover = renderTintedSvgIcon(off, size, strong);
    QIcon icon;
    icon.addPixmap(renderTintedSvgIcon(off, size, normal), QIcon::Normal, QIcon::Off);
    icon.addPixmap(hover, QIcon::Active, QIcon::Off);
    icon.addPixmap(hover, QIcon::Selected, QIcon::Off);
    icon.addPixmap(pinned, QIcon::Normal, QIcon::On);
    icon.addPixmap(pinned, QIcon::Active, QIcon::On);
    icon.addPixmap(pinned, QIcon::Selected, QIcon::On);
    return icon;
}

QIcon makePanelToggleIcon(const QSize &size, const QColor &normal, const QColor &active)
{
    initResources();
    // Off carries the "close" glyph and On the "open" one, so the checked state selects a
    // different drawing and not just another tint.
    const QString close = QLatin1String(ChartPageIcons::panelClose);
    const QString open = QLatin1String(ChartPageIcons::panelOpen);
    QIcon icon;
    icon.addPixmap(renderTintedSvgIcon(close, size, normal), QIcon::Normal, QIcon::Off);
    icon.addPixmap(renderTintedSvgIcon(close, size, active), QIcon::Active, QIcon::Off);
    icon.addPixmap(renderTintedSvgIcon(open, size, normal), QIcon::Normal, QIcon::On);
    icon.addPixmap(renderTintedSvgIcon(open, size, active), QIcon::Active, QIcon::On);
    return icon;
}

void styleToolButton(QWidget *button, int iconSize, int width, int height)
{
    // Null is an expected argument: QToolBar::widgetForAction returns it for an action that is not
    // on the bar, as with the favorite action of a look that leaves it out.
    if (!button)
        return;
    button->setFixedSize(width, height);
    auto *tool = qobject_cast<QToolButton *>(button);
    if (!tool)
        return;
    tool->setToolButtonStyle(Qt::ToolButtonIconOnly);
    tool->setIconSize(QSize(iconSize, iconSize));
    // One arg() call fills both %1 places. The padding follows uiScaleFactor and not the sizes
    // passed in, so callers should compute those at the same scale. The sheet replaces whatever
    // sheet the button had.
    tool->setStyleSheet(QStringLiteral("QToolButton{padding-left:%1px;padding-right:%1px;}")
                            .arg(chartPageSizes(uiScaleFactor).toolPadding));
}
