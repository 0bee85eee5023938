#pragma once

// Look of the chart pages' tool bar, header and view by skin and UI scale,
// and the icon helpers their tool bars share. Free functions; GUI thread
// (icons).

#include <QColor>
#include <QIcon>
#include <QSize>
#include <QString>

class QWidget;

// The tool bar's colours and the view's theme for one skin (0 light, 1 dark,
// 2 gray; any other skin looks like dark). The one place the skin becomes a
// chart theme.
struct ChartPageColors
{
    QColor iconNormal;
    QColor iconActive; // hover and selected
    QColor iconChecked;
    QColor separator;
    QColor background;
    int viewTheme = 0; // ChartView::setTheme: 0 dark, 1 light, 2 gray
    QColor viewBackground;
};
ChartPageColors chartPageColors(int skin);
// The four-chart market window's: the same, but the dark skin's tool-bar
// separators and splitter handles are dark red ("#600000").
ChartPageColors marketChartWindowColors(int skin);

// Tool-bar sizes at a UI scale; every product truncated.
struct ChartPageSizes
{
    int icon = 16;          // max(14, 16s)
    int periodWidth = 30;   // max(1, 30s)
    int periodHeight = 20;  // max(1, 22s - 2)
    int toolWidth = 38;     // max(1, 38s)
    int toolHeight = 22;    // 22s
    int toolPadding = 3;    // max(2, 3s)
};
ChartPageSizes chartPageSizes(double scale);

// A view's remembered visible bar count as the pages keep it: 0 or less
// gives 420, anything else is held to 80..420.
int clampChartVisibleCount(int count);

// The icon resources of the tool bar and the header toggle.
namespace ChartPageIcons {
extern const char *const favorite;
extern const char *const drawing;
extern const char *const chan;
extern const char *const bandLines;
extern const char *const roadLine;
extern const char *const panelClose;
extern const char *const panelOpen;
extern const char *const intraday;
extern const char *const singleLayout;
extern const char *const dualLayout;
extern const char *const quadLayout;
} // namespace ChartPageIcons

// One SVG tinted eight times: off in normal (active for Active and
// Selected), on in checked, and both dimmed when disabled.
QIcon makeTintedSvgIcon(const QString &path, const QSize &size, const QColor &normal, const QColor &active,
                        const QColor &checked);
// The pin of a secondary window's title strip: pin-off unchecked (normal
// colour, strong on hover and selection), pin-on checked (strong); grey and
// white on dark skins, dark grey and black on the light one (skin 0).
QIcon makePinIcon(const QSize &size, int skin);
// The right-panel toggle: "close" when off, "open" when on, each normal and
// active.
QIcon makePanelToggleIcon(const QSize &size, const QColor &normal, const QColor &active);
// Fixed size, icon only, icon size and padding for a tool button; any other
// widget only gets the fixed size.
void styleToolButton(QWidget *button, int iconSize, int width, int height);

// The dimmed colour of a disabled icon: rgb * 0.35, alpha * 0.8.
QColor dimmedIconColor(const QColor &color);
