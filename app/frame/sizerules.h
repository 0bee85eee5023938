#pragma once

// The plain geometry rules of the main window's docks, its frame and the
// detached page windows, kept apart from the widgets so that a test can
// call them without a screen or a window manager.

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

namespace SizeRules {

// --- Watchlist panel below the page tabs (the bottom splitter) ---

// The height the panel's sizes are worked out on: the splitter's height, or
// the window's while the splitter has none yet, at least 300.
int bottomSplitterTotal(int splitterHeight, int windowHeight);
// The panel's section: 0 when closed; else the stored pixel height, else the
// stored ratio of total, else 15 % of total but at least 120; never more
// than total - 120 (the tabs keep 120 pixels).
int globalFavoritePanelHeight(int total, bool visible, int storedHeight, double storedRatio);

// --- Side pop-up of the active pool (the side splitter) ---

// The splitter's width, or the window's while it has none, at least 260.
int sideSplitterTotal(int splitterWidth, int windowWidth);
// The dock tag's width as the docks lay it out: at least 18.
int dockTagLayoutWidth(int tagPreferredWidth);
// The dock tag's own wish: max(26, 30 x scale), truncated.
int dockTagPreferredWidth(double uiScale);
// The narrowest open pop-up: max(140, 160 x scale), truncated.
int sidePopupMinimumWidth(double uiScale);
// The pop-up's section: 0 when collapsed or without a pop-up; else the
// stored width, else the stored ratio of total, else the pop-up's own
// preferred width held between the minimum and max(220, 360 x scale); then
// never more than total - 180 (but at least the tag), never below the
// minimum.
int activeFavoriteSideWidth(int total, bool expanded, bool hasPopup, int storedWidth, double storedRatio,
                            int tagPreferredWidth, int popupPreferredWidth, double uiScale);

// Where the dock tag goes in the central widget. host is the side host's
// rectangle in the central widget's coordinates; handle is the splitter
// handle's share while the pop-up is open (0 when closed); centreY is the
// height to centre on (the market page's left tabs), or host centre when
// hasCentre is false. The tag's right edge lies on the host's right edge
// plus the handle, never left of the window; its height is the preferred
// one but no more than the host's, and it stays inside the host vertically.
QRect dockTagRect(const QRect &host, int tagPreferredWidth, int tagPreferredHeight, int handle, bool hasCentre,
                  int centreY);

// --- Frame dragging ---

// Where the press lies across the window: x / width, 0.5 for a window
// without width.
double pressXRatio(int pressX, int width);
// The top-left corner that keeps the cursor over the same relative point
// of the bar once a maximised window is restored to restoredWidth.
QPoint restoreUnderCursor(const QPoint &globalPos, int restoredWidth, double xRatio, int pressY);

// The normal geometry a maximised detached window restores to when it has
// none: half the maximised size, at least 900 x 680, centred across the
// available screen area and 30 pixels below its top; at (80, 80) without a
// screen (an invalid available rectangle).
QRect detachedFallbackGeometry(const QSize &maximisedSize, const QRect &available);
// Press x as a share of the frame width, clamped into the frame (detached
// windows): min(max(x, 0), w) / w with w at least 1.
double clampedPressXRatio(int pressX, int frameWidth);
int clampedPressY(int pressY, int frameHeight);

// --- Key wizard ---

// The top-left corner that puts a box of size with its bottom-right corner
// margin pixels left of and above anchor.
QPoint insideBottomRight(const QPoint &anchor, const QSize &size, int margin);

// --- Page tabs ---

// The canonical order of the page keys: market, trade, stone, nav.
const QStringList &canonicalPageKeys();
// Where a page of key goes back among tabs (their keys in order): before
// the first tab whose key comes later in the canonical order, else at the
// end; the end too for a key outside that order.
int tabInsertIndex(const QStringList &tabKeys, const QString &key);

} // namespace SizeRules
