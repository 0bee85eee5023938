/*
 * Works out sizes, positions and tab order from plain numbers, without touching a widget or
 * keeping state other than one constant list. The splitter totals are meant to be computed first
 * and passed as total to the section functions, because their lower limits keep the later
 * subtractions positive. Stored pixels win over a stored ratio, and the limits are applied last.
 */
#include "sizerules.h"

#include <QtGlobal>

#include <algorithm>

namespace SizeRules {

int bottomSplitterTotal(int splitterHeight, int windowHeight)
{
    return std::max(300, splitterHeight > 0 ? splitterHeight : windowHeight);
}

int globalFavoritePanelHeight(int total, bool visible, int storedHeight, double storedRatio)
{
    if (!visible)
        return 0;
    int h = 0;
    if (storedHeight > 0)
        h = storedHeight;
    else if (storedRatio > 0)
        h = qRound(total * storedRatio);
    // A ratio so small that it rounds to 0 ends up here too.
    if (h <= 0)
        h = std::max(120, qRound(total * 0.15));
    // With a total of 300 and a stored height of 400 the result is 180.
    return std::min(h, total - 120);
}

int sideSplitterTotal(int splitterWidth, int windowWidth)
{
    return std::max(260, splitterWidth > 0 ? splitterWidth : windowWidth);
}

int dockTagLayoutWidth(int tagPreferredWidth)
{
    return std::max(18, tagPreferredWidth);
}

int dockTagPreferredWidth(double uiScale)
{
    return std::max(26, int(30 * uiScale));
}

int sidePopupMinimumWidth(double uiScale)
{
    return std::max(140, int(160 * uiScale));
}

int activeFavoriteSideWidth(int total, bool expanded, bool hasPopup, int storedWidth, double storedRatio,
                            int tagPreferredWidth, int popupPreferredWidth, double uiScale)
{
    if (!expanded || !hasPopup)
        return 0;
    const int tagW = dockTagLayoutWidth(tagPreferredWidth);
    const int minSide = sidePopupMinimumWidth(uiScale);
    int w = 0;
    if (storedWidth > 0)
        w = storedWidth;
    else if (storedRatio > 0)
        w = qRound(total * storedRatio);
    if (w <= 0)
        w = std::max(minSide, std::min(popupPreferredWidth, std::max(220, int(360 * uiScale))));
    // The minimum is applied last and wins in a narrow window: a total of 260 leaves 80, which is
    // raised to 140 at scale 1.
    return std::max(minSide, std::min(w, std::max(tagW, total - 180)));
}

QRect dockTagRect(const QRect &host, int tagPreferredWidth, int tagPreferredHeight, int handle, bool hasCentre,
                  int centreY)
{
    const int w = std::max(0, host.width());
    const int h = std::max(0, host.height());
    const int tagW = dockTagLayoutWidth(tagPreferredWidth);
    const int tagH = std::min(h, tagPreferredHeight);
    const int x = std::max(0, host.x() + w + handle - tagW);
    const int centre = hasCentre ? centreY : host.y() + h / 2;
    // tagH never exceeds h, so the lowest allowed y is not above the host's top.
    const int y = std::max(host.y(), std::min(host.y() + std::max(0, h - tagH), centre - tagH / 2));
    return QRect(x, y, tagW, tagH);
}

double pressXRatio(int pressX, int width)
{
    return width > 0 ? double(pressX) / width : 0.5;
}

QPoint restoreUnderCursor(const QPoint &globalPos, int restoredWidth, double xRatio, int pressY)
{
    return QPoint(globalPos.x() - int(restoredWidth * xRatio), globalPos.y() - pressY);
}

QRect detachedFallbackGeometry(const QSize &maximisedSize, const QRect &available)
{
    // A maximised size of 1920 x 1080 gives 960 x 680, as half the height falls below the minimum.
    const QSize size(std::max(900, maximisedSize.width() / 2), std::max(680, maximisedSize.height() / 2));
    if (!available.isValid())
        return QRect(QPoint(80, 80), size);
    // QRect::center() rounds an even width down by one pixel.
    const int centreX = available.x() + available.width() / 2;
    return QRect(QPoint(centreX - size.width() / 2, available.top() + 30), size);
}

double clampedPressXRatio(int pressX, int frameWidth)
{
    const int w = std::max(1, frameWidth);
    // A press left of the frame gives 0, one beyond its right edge gives 1.
    return double(std::min(std::max(pressX, 0), w)) / w;
}

int clampedPressY(int pressY, int frameHeight)
{
    return std::min(std::max(pressY, 0), std::max(1, frameHeight));
}

QPoint insideBottomRight(const QPoint &anchor, const QSize &size, int margin)
{
    // Anchor (1000, 700), size 300 x 200 and margin 12 give (688, 488).
    return anchor - QPoint(size.width(), size.height()) - QPoint(margin, margin);
}

const QStringList &canonicalPageKeys()
{
    static const QStringList keys = {QStringLiteral("market"), QStringLiteral("trade"), QStringLiteral("stone"),
                                     QStringLiteral("nav")};
    return keys;
}

int tabInsertIndex(const QStringList &tabKeys, const QString &key)
{
    const int a = canonicalPageKeys().indexOf(key);
    if (a < 0)
        return tabKeys.size();
    for (int i = 0; i < tabKeys.size(); ++i) {
        // Returning stone (2) to the tabs market (0) and nav (3) yields index 1. A tab with an
        // unknown key has index -1 and is passed over.
        if (canonicalPageKeys().indexOf(tabKeys.at(i)) > a)
            return i;
    }
    return tabKeys.size();
}

} // namespace SizeRules
