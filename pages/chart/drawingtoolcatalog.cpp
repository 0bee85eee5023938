/*
 * Builds the fixed list of drawing tools and turns resource paths into icons. Both the list and
 * the icon loader register the icon library's resources before doing anything else, because the
 * ":/icon/svg/drawing/" paths can be opened only after that. The loader chooses by file suffix,
 * ignoring case, and leaves unknown suffixes to QIcon.
 */
#include "drawingtoolcatalog.h"

#include "topbar.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>

#include <algorithm>
#include <cmath>

// The icons live in this static library: their registration is pulled in
// by name, outside any namespace.
static void registerDrawingIcons()
{
    Q_INIT_RESOURCE(drawingicons);
}

namespace {

void initResources()
{
    // The initialiser of a function-local static runs on the first call only, so callers may ask
    // for the resources as often as they like.
    static const bool done = [] {
        registerDrawingIcons();
        return true;
    }();
    Q_UNUSED(done)
}

double screenRatio()
{
    // Qt reports the highest ratio among the screens here, not that of one window; without an
    // application object it is 1.0.
    return qApp ? qApp->devicePixelRatio() : 1.0;
}

QIcon scaledPngIcon(const QString &path, const QSize &size, double ratio)
{
    // An 18 × 18 icon at ratio 1.5 becomes 27 × 27 pixels; marked with that ratio below, it still
    // takes up 18 × 18 in layouts.
    const QSize target(std::max(1, int(std::lround(size.width() * ratio))),
                       std::max(1, int(std::lround(size.height() * ratio))));
    QImage image(path);
    if (image.isNull())
        return QIcon(path);
    if (image.size() != target)
        image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(ratio);
    return QIcon(pixmap);
}

} // namespace

QVector<DrawingToolInfo> drawingToolCatalog()
{
    initResources();
    const auto tool = [](int id, const char *name, const char *icon) {
        return DrawingToolInfo{id, QString::fromUtf8(name),
                               QStringLiteral(":/icon/svg/drawing/") + QLatin1String(icon)};
    };
    return {
        tool(1, "线段", "segment.svg"),          tool(2, "水平线", "horizontal.svg"),
        tool(3, "垂直线", "vertical.svg"),       tool(4, "矩形框", "square.svg"),
        tool(5, "回调线", "callback.svg"),       tool(6, "反弹线", "rally.svg"),
        tool(7, "三点目标", "three-point.svg"),  tool(8, "两波回调", "two-callbacks.svg"),
        tool(9, "通道线", "channel.svg"),        tool(11, "文本", "text.svg"),
        tool(100, "清理绘图", "clear.svg"),
    };
}

QIcon loadThemedIcon(const QString &path, const QColor &color, const QSize &size)
{
    return loadThemedIcon(path, color, size, screenRatio());
}

QIcon loadThemedIcon(const QString &path, const QColor &color, const QSize &size, qreal pixelRatio)
{
    initResources();
    if (path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive))
        return loadCurrentColorSvgIcon(path, color, size);
    if (path.endsWith(QLatin1String(".png"), Qt::CaseInsensitive))
        return scaledPngIcon(path, size, pixelRatio);
    return QIcon(path);
}
